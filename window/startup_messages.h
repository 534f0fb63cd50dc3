#ifndef STARTUP_MESSAGES_H
#define STARTUP_MESSAGES_H

#include <QByteArray>
#include <QtGlobal>

// Holds back the toolkit's messages while the application opens the display,
// and prints them once it has. When no display can be opened, the player
// reads one line that names the displays given, and the program exits with code 1: the
// toolkit's own report is several lines with the wrong advice, then an abort.
class StartupMessages
{
public:
    explicit StartupMessages(const QByteArray &displays);
    ~StartupMessages();

private:
    const QtMessageHandler toolkitHandler;
};

#endif
