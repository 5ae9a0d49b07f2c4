#include "FuzzSupport.h"

#include <QGuiApplication>

namespace KalmoraFuzz {

void StartGuiApplication()
{
    static int argc = 1;
    static char name[] = "kalmora-fuzz";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    (void)app;
}

} // namespace KalmoraFuzz
