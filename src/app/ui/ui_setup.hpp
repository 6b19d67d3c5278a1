#pragma once

class QGuiApplication;

namespace vostrel {

// Before the application object: the one Controls style (Fusion, which follows the palette)
// and the application's names.
void prepareApplication();
// After it: the font the views are laid out for and the window icon.
void configureApplication(QGuiApplication& application);

}  // namespace vostrel
