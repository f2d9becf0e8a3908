# Sourced by the scripts that install: `as_root COMMAND...` runs COMMAND as
# root - directly when the script runs as root, through sudo otherwise. A
# user without sudo is told what is needed, and the script ends.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "$(basename "$0"): installing needs root: run this as root, or as a user with sudo" \
      "(apt-get install sudo, as root)" >&2
    exit 1
  fi
}

# How as_root will run a command, for the line that says so before it does.
as_root_how() {
  if [ "$(id -u)" -eq 0 ]; then echo "as root"; else echo "through sudo"; fi
}
