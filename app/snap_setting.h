// Whether boxes snap to their ink by themselves, as the user set it in the
// tool's one settings file (QSettings: ~/.config/veld/veld.conf, key `snap`).
#ifndef VELD_APP_SNAP_SETTING_H_
#define VELD_APP_SNAP_SETTING_H_

namespace veld {

// True when the settings file says `snap=true`: every box marked, re-marked,
// resized or moved by a drag is then snapped to its ink in the same step.
// Off unless set: a snap moves what the user drew.
bool SnapSettingOn();

}  // namespace veld

#endif  // VELD_APP_SNAP_SETTING_H_
