#ifndef QT_TOOLKIT_H
#define QT_TOOLKIT_H

#include "toolkit.h"

class QLabel;
class QPushButton;
class QTimer;

// The toolkit services on top of Qt Widgets.
class QtToolkit : public Toolkit
{
public:
    struct Controls {
        QLabel *Label1;
        QLabel *time;
        QLabel *lblStatus;
        QPushButton *cmdGo;
        QPushButton *cmdClear;
        QPushButton *cmdExit;
        QTimer *Timer1;
    };

    explicit QtToolkit(const Controls &controls);

    std::string caption(Label label) const override;
    void setCaption(Label label, const std::string &text) override;
    void setEnabled(Button button, bool enabled) override;
    void setTimerOn(Timer timer, bool on) override;
    void processPendingEvents() override;
    [[noreturn]] void endProgram() override;

private:
    QLabel *label(Label label) const;
    QPushButton *button(Button button) const;

    Controls controls;
};

#endif
