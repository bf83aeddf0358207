#pragma once
// The program speaks Chinese whatever the system locale: Qt's own texts
// (standard buttons, file dialogs, calendars, number and date names) come
// from Qt's Chinese translations, and the default locale is Chinese.
namespace yx {

// Call once the application object exists. Returns false when Qt's Chinese
// translations are not installed (Qt's own texts then stay English).
bool UseChineseLanguage();

} // namespace yx
