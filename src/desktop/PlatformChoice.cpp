#include "PlatformChoice.h"

#include <cstdlib>

namespace {

// The plugin list Qt's own "-platform" takes: xcb, and the native plugin
// should the X display be gone.
constexpr char kThroughX[] = "xcb;wayland";
char kPlatformOption[] = "-platform";

}  // namespace

QByteArray PlatformChoice::Plugins(const QByteArrayList& arguments, const QByteArray& platformVariable,
                                   const QByteArray& display) {
    // Qt reads "-platform" and "--platform", with the plugin as the next
    // argument, and takes an empty QT_QPA_PLATFORM for none.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i] == "-platform" || arguments[i] == "--platform")
            return {};
    if (!platformVariable.isEmpty() || display.isEmpty())
        return {};
    return kThroughX;
}

PlatformChoice::PlatformChoice(int argc, char** argv) {
    QByteArrayList given;
    for (int i = 0; i < argc; ++i)
        given << QByteArray(argv[i]);
    plugins = Plugins(given, qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"));
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(argv[i]);
        if (i == 0 && !plugins.isEmpty()) {
            arguments.push_back(kPlatformOption);
            arguments.push_back(plugins.data());
        }
    }
    count = int(arguments.size());
    arguments.push_back(nullptr);
}
