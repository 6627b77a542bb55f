// Ostrana: the main program of the materials-testing laboratory.
#include "app/TfrmMain.h"

#include "registry/Sys.h"
#include "ui/BaseForm.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OstranaV7"));
    QApplication::setFont(TfrmBaseForm::HouseFont());

    int result = 0;
    {
        TfrmMain window;
        window.showMinimized();
        window.FormCreate();
        if (!window.Terminated())
            result = QApplication::exec();
        window.FormDestroy();
    }
    FreeSys();
    return result;
}
