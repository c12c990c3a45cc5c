#include "TFrmGn.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TFrmGn FrmGn;
    FrmGn.show();
    return app.exec();
}
