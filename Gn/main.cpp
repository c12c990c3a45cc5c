#include "TFrmGn.h"
#include "Translations.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    InstallRussianTranslations();
    TFrmGn FrmGn;
    FrmGn.show();
    return app.exec();
}
