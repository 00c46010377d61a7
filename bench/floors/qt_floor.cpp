// SPDX-License-Identifier: MIT
// The toolkit's floor for start-up figures: the least a Qt Widgets program does to show a window
// of the main window's title, size and colours with its heading; what Qt itself costs.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Password Generator"));
    window.resize(500, 350);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x12, 0x12, 0x12));
    palette.setColor(QPalette::WindowText, Qt::white);
    window.setPalette(palette);
    QLabel heading(QStringLiteral("Password Generator"), &window);
    heading.setFont(QFont(QStringLiteral("Arial"), 18, QFont::Bold));
    heading.setAlignment(Qt::AlignHCenter);
    heading.setGeometry(0, 20, 500, 30);
    window.show();
    return application.exec();
}
