#include "core/kvJL_logn.h"

#include <QTimer>

int main(int argc, char **argv)
{
    kvJL_logn app(argc, argv);
    app.setApplicationName(QStringLiteral("Halvorn"));
    app.setOrganizationName(QStringLiteral("Brondwick"));
    app.setQuitOnLastWindowClosed(false);
    app.setCredentialStore(mCredentials::system());
    QTimer::singleShot(0, &app, [&app] { app.open(); });
    return app.exec();
}
