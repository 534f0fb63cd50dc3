// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main_window.h"

#include "contrast_style.h"
#include "fixed_frame.h"
#include "places.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

// The window's font, at the desktop's usual text size.
constexpr int fontPoints = 8;

void setUpLabel(QLabel *label, const char *name)
{
    label->setObjectName(name);
    // Leading is the right edge in a right-to-left language.
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    label->setWordWrap(true);
}

// The font that draws each script Liberation Sans lacks within the window's
// small boxes: the one Debian's desktop for its languages installs (Lohit,
// Abyssinica, Jomolhari; DejaVu Sans, Debian's own, for Georgian and
// Armenian), or where that stands taller than a box, one of Noto's UI
// fonts, which are made for boxes of a fixed height. Noto Naskh Arabic UI
// draws Urdu's and Uyghur's letters too, which DejaVu Sans lacks. Tibetan
// stacks its letters taller than any of its fonts fits in a line of the
// boxes at the window's size: its texts are a point smaller.
const struct
{
    QChar::Script script;
    const char *family;
    double points = fontPoints;
} scriptFonts[] = {
    { QChar::Script_Arabic, "Noto Naskh Arabic UI" },
    { QChar::Script_Armenian, "DejaVu Sans" },
    { QChar::Script_Bengali, "Lohit Bengali" },
    { QChar::Script_Devanagari, "Lohit Devanagari" },
    { QChar::Script_Ethiopic, "Abyssinica SIL" },
    { QChar::Script_Georgian, "DejaVu Sans" },
    { QChar::Script_Gujarati, "Lohit Gujarati" },
    { QChar::Script_Gurmukhi, "Noto Sans Gurmukhi UI" },
    { QChar::Script_Kannada, "Noto Sans Kannada UI" },
    { QChar::Script_Khmer, "Noto Sans Khmer UI" },
    { QChar::Script_Lao, "Noto Sans Lao UI" },
    { QChar::Script_Malayalam, "Lohit Malayalam" },
    { QChar::Script_Myanmar, "Noto Sans Myanmar UI" },
    { QChar::Script_Sinhala, "Noto Sans Sinhala UI" },
    { QChar::Script_Tamil, "Noto Sans Tamil UI" },
    { QChar::Script_Telugu, "Noto Sans Telugu UI" },
    { QChar::Script_Thai, "Noto Sans Thai UI" },
    { QChar::Script_Tibetan, "Jomolhari", 7 },
};

// The window's font for the texts it shows: a language costs the fonts it
// needs, and English no more than one. Liberation Sans is narrow enough for
// every text to fit its small box, and draws Latin, Greek, Cyrillic and
// Hebrew; then the font for each other script of the texts, from the table
// above, or where it has none (Chinese, Japanese, Korean) the desktop's own
// that Qt asks Fontconfig for. Its size is the smallest any of them asks.
QFont windowFont(const QStringList &texts)
{
    QStringList families{ "Liberation Sans" };
    double points = fontPoints;
    for (const QString &text : texts) {
        for (const QChar letter : text) {
            for (const auto &[script, family, scriptPoints] : scriptFonts) {
                if (letter.script() == script && !families.contains(family)) {
                    families << family;
                    points = std::min(points, scriptPoints);
                }
            }
        }
    }
    QFont font("Liberation Sans");
    font.setPointSizeF(points);
    font.setFamilies(families);
    return font;
}

// The window's colours where the desktop asks for dark or for high contrast.
// Every text stands at 7:1 or more against its background in high contrast,
// and at 4.5:1 or more when disabled; in dark, at 10:1 and 4.5:1.
QPalette paletteFor(const Look &look)
{
    struct Colours
    {
        QRgb window, button, text, disabledText, highlight, highlightedText;
    };
    const Colours colours = !look.highContrast
            ? Colours{ 0x2a2a2a, 0x333333, 0xffffff, 0xb8b8b8, 0x4a90d9, 0xffffff }
            : look.dark ? Colours{ 0x000000, 0x000000, 0xffffff, 0xa3a3a3, 0xffd700, 0x000000 }
                        : Colours{ 0xffffff, 0xffffff, 0x000000, 0x5c5c5c, 0x0033cc, 0xffffff };
    QPalette palette{ QColor(colours.button), QColor(colours.window) };
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::ButtonText,
                                            QPalette::Text, QPalette::PlaceholderText }) {
        palette.setColor(role, colours.text);
        palette.setColor(QPalette::Disabled, role, colours.disabledText);
    }
    palette.setColor(QPalette::Base, colours.window);
    palette.setColor(QPalette::Highlight, colours.highlight);
    palette.setColor(QPalette::HighlightedText, colours.highlightedText);
    return palette;
}

} // namespace

MainWindow::MainWindow()
    //: The label before the score. Its box is 33 pixels wide, for one line.
    : controls{ .Label1 = new QLabel(tr("Score:"), this),
                .time = new QLabel(this),
                .lblStatus = new QLabel(this),
                //: Starts a game, and keeps it going. Buttons leave 69 pixels for one line.
                .cmdGo = new QPushButton(tr("Go"), this),
                //: Empties the score and the message, for the next game.
                .cmdClear = new QPushButton(tr("Clear Score"), this),
                //: Ends the program.
                .cmdExit = new QPushButton(tr("Exit"), this),
                .Timer1 = new QTimer(this) },
      toolkit(controls),
      gameControl(toolkit),
      scoreKeeping(toolkit)
{
    setObjectName("frmMain");
    //: The game's name: it stays "Tavrenel" in every language.
    setWindowTitle(tr("Tavrenel"));
    setFont(windowFont({ controls.Label1->text(), controls.cmdGo->text(), controls.cmdClear->text(),
                         controls.cmdExit->text() }));
    textPoints = font().pointSizeF();
    setUpLabel(controls.Label1, "Label1");
    setUpLabel(controls.time, "time");
    setUpLabel(controls.lblStatus, "lblStatus");
    // Only now, with its name: setting a text makes Qt build the label's
    // accessible interface, and the status label is known by its name.
    controls.lblStatus->setText(QStringLiteral(" "));
    controls.cmdGo->setObjectName("cmdGo");
    controls.cmdClear->setObjectName("cmdClear");
    controls.cmdExit->setObjectName("cmdExit");
    placeControls(1.0);

    setTabOrder(controls.cmdExit, controls.cmdGo);
    setTabOrder(controls.cmdGo, controls.cmdClear);
    controls.cmdExit->setFocus();

    controls.Timer1->setObjectName("Timer1");
    controls.Timer1->setInterval(100);
    // Coarse timers may fire 5% early or late; the score counts tenths of a second.
    controls.Timer1->setTimerType(Qt::PreciseTimer);

    connect(controls.cmdGo, &QPushButton::clicked, this, [this] { gameControl.cmdGo_Click(); });
    connect(controls.Timer1, &QTimer::timeout, this, [this] { scoreKeeping.Timer1_Tick(); });
    connect(controls.cmdClear, &QPushButton::clicked, this,
            [this] { scoreKeeping.cmdClear_Click(); });
    connect(controls.cmdExit, &QPushButton::clicked, this, &MainWindow::cmdExit_Click);

    offerFixedFrame(*this);
}

void MainWindow::setLook(const Look &look)
{
    // Qt's own colours and the application's style where the desktop asks
    // for neither dark nor high contrast.
    setPalette(look.dark || look.highContrast ? paletteFor(look) : QPalette());
    if (look.highContrast && !contrastStyle) {
        contrastStyle = new ContrastStyle;
        contrastStyle->setParent(this);
    }
    for (QPushButton *button : { controls.cmdGo, controls.cmdClear, controls.cmdExit })
        button->setStyle(look.highContrast ? contrastStyle : nullptr);
    QFont scaled = font();
    scaled.setPointSizeF(textPoints * look.textScale);
    setFont(scaled);
    placeControls(look.textScale);
}

void MainWindow::placeControls(double scale)
{
    setFixedSize(fromTwips(windowTwips, scale).size());
    // Qt mirrors layouts, not places given in coordinates: in a right-to-left
    // language a control's place is mirrored across the window here.
    for (const auto &[name, twips] : places) {
        findChild<QWidget *>(name)->setGeometry(
                QStyle::visualRect(layoutDirection(), rect(), fromTwips(twips, scale)));
    }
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
