#include "UiResources.h"

#include <QFont>
#include <QFontDatabase>
#include <QtGlobal>

// Q_INIT_RESOURCE has to be used outside any namespace.
static int registerCommonResources()
{
    Q_INIT_RESOURCE(resources);
    // The login window's title and tagline ask for "Levenim MT", which few
    // machines have (Windows without Office lacks it, and so do Wine and
    // Linux). Where it is missing they use the bundled Quicksand, not
    // whatever the system happens to pick.
    QFontDatabase::addApplicationFont(QStringLiteral(":/resources/common/fonts/Quicksand-Regular.ttf"));
    QFont::insertSubstitution(QStringLiteral("Levenim MT"), QStringLiteral("Quicksand"));
    return 0;
}

void ensureUiResources()
{
    static const int registered = registerCommonResources();
    Q_UNUSED(registered);
}
