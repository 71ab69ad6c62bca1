#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, "Brenlo", "Brenlo: the main dialog is not built yet.");
    return 0;
}
