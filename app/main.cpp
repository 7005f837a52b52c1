#include "Factories.h"
#include "FirstPaint.h"
#include "core/kvJL_logn.h"

#include <QFont>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
}

// A session shutting down (SIGTERM, SIGINT, SIGHUP) quits like the Quit command,
// so the preferences are saved on the way out.
void quitOnTerminate(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char c;
        [[maybe_unused]] auto n = ::read(g_signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}
} // namespace

int main(int argc, char **argv)
{
    // The windows are laid out in points at 72 per inch: text is measured the
    // same way, so captions fit the places made for them.
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI")) qputenv("QT_FONT_DPI", "72");
    kvJL_logn app(argc, argv);
    QFont base = QApplication::font();
    base.setPointSize(kvJL_core::kFontPoints);
    QApplication::setFont(base);
    app.setApplicationName(QStringLiteral("Halvorn"));
    app.setOrganizationName(QStringLiteral("Brondwick"));
    app.setQuitOnLastWindowClosed(false);
    app.setCredentialStore(mCredentials::system());
    installFactories();
    quitOnTerminate(app);
    if (qEnvironmentVariableIsSet("HALVORN_TELL_FIRST_PAINT")) app.installEventFilter(new FirstPaint(&app));
    QTimer::singleShot(0, &app, [&app] { app.open(); });
    return app.exec();
}
