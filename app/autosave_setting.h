// Whether a job autosaves, as the user set it in the tool's one settings
// file (QSettings: ~/.config/veld/veld.conf, key `autosave`).
#ifndef VELD_APP_AUTOSAVE_SETTING_H_
#define VELD_APP_AUTOSAVE_SETTING_H_

namespace veld {

// True unless the settings file says `autosave=false`: then a job's pages
// are saved only when the user saves them (Ctrl+S).
bool AutosaveSettingOn();

}  // namespace veld

#endif  // VELD_APP_AUTOSAVE_SETTING_H_
