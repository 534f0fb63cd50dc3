#include "main_window.h"

#include "fixed_frame.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace {

// The layout is drawn in twips; at 96 dpi a logical pixel is 15 twips.
QRect fromTwips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

// Qt mirrors layouts, not places given in coordinates: in a right-to-left
// language a control's place is mirrored across the window here.
void place(QWidget *control, const char *name, const QRect &logical)
{
    QWidget *window = control->window();
    control->setObjectName(name);
    control->setGeometry(QStyle::visualRect(window->layoutDirection(), window->rect(), logical));
}

void placeLabel(QLabel *label, const char *name, const QRect &logical)
{
    place(label, name, logical);
    // Leading is the right edge in a right-to-left language.
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    label->setWordWrap(true);
}

// The window's font for the texts it shows: a language costs the fonts it
// needs, and English no more than one. Liberation Sans is narrow enough for
// every text to fit its small box; where it lacks a script, Qt asks
// Fontconfig for the desktop's own font of it. But Arabic script: DejaVu
// Sans draws it within the score's one line, where other Arabic fonts stand
// taller than that box.
QFont windowFont(const QStringList &texts)
{
    QFont font("Liberation Sans", 8);
    for (const QString &text : texts) {
        for (const QChar letter : text) {
            if (letter.script() == QChar::Script_Arabic) {
                font.setFamilies({"Liberation Sans", "DejaVu Sans"});
                return font;
            }
        }
    }
    return font;
}

} // namespace

MainWindow::MainWindow()
    //: The label before the score. Its box is 33 pixels wide, for one line.
    : controls{.Label1 = new QLabel(tr("Score:"), this),
               .time = new QLabel(this),
               .lblStatus = new QLabel(this),
               //: Starts a game, and keeps it going. Buttons leave 69 pixels for one line.
               .cmdGo = new QPushButton(tr("Go"), this),
               //: Empties the score and the message, for the next game.
               .cmdClear = new QPushButton(tr("Clear Score"), this),
               //: Ends the program.
               .cmdExit = new QPushButton(tr("Exit"), this),
               .Timer1 = new QTimer(this)},
      toolkit(controls),
      gameControl(toolkit),
      scoreKeeping(toolkit)
{
    setObjectName("frmMain");
    //: The game's name: it stays "Tavrenel" in every language.
    setWindowTitle(tr("Tavrenel"));
    setFont(windowFont({controls.Label1->text(), controls.cmdGo->text(),
                        controls.cmdClear->text(), controls.cmdExit->text()}));
    setFixedSize(fromTwips(0, 0, 4830, 3195).size());

    placeLabel(controls.Label1, "Label1", fromTwips(600, 120, 495, 255));
    placeLabel(controls.time, "time", fromTwips(1200, 120, 855, 255));
    placeLabel(controls.lblStatus, "lblStatus", fromTwips(1800, 1320, 1215, 495));
    // Only now, with its name: setting a text makes Qt build the label's
    // accessible interface, and the status label is known by its name.
    controls.lblStatus->setText(QStringLiteral(" "));
    place(controls.cmdGo, "cmdGo", fromTwips(240, 2280, 1215, 495));
    place(controls.cmdClear, "cmdClear", fromTwips(1800, 2280, 1215, 495));
    place(controls.cmdExit, "cmdExit", fromTwips(3360, 2280, 1215, 495));

    setTabOrder(controls.cmdExit, controls.cmdGo);
    setTabOrder(controls.cmdGo, controls.cmdClear);
    controls.cmdExit->setFocus();

    controls.Timer1->setObjectName("Timer1");
    controls.Timer1->setInterval(100);
    // Coarse timers may fire 5% early or late; the score counts tenths of a second.
    controls.Timer1->setTimerType(Qt::PreciseTimer);

    connect(controls.cmdGo, &QPushButton::clicked, this, [this] { gameControl.cmdGo_Click(); });
    connect(controls.Timer1, &QTimer::timeout, this, [this] { scoreKeeping.Timer1_Tick(); });
    connect(controls.cmdClear, &QPushButton::clicked, this, [this] { scoreKeeping.cmdClear_Click(); });
    connect(controls.cmdExit, &QPushButton::clicked, this, &MainWindow::cmdExit_Click);

    offerFixedFrame(*this);
}

void MainWindow::closeEvent(QCloseEvent *)
{
    // Waits still pending would go on driving a window that is gone.
    toolkit.endProgram();
}

void MainWindow::paintEvent(QPaintEvent *)
{
    emit painted();
}

void MainWindow::cmdExit_Click()
{
    toolkit.endProgram();
}
