#include "app/on_image_mouse.h"

namespace veld {

void OnImageMouse(int /*event*/, int /*x*/, int /*y*/, int /*flags*/,
                  void* /*userdata*/) {
  // Marking regions comes with the region state machine; until then the
  // canvas only shows.
}

}  // namespace veld
