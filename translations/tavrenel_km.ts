<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="km_KH">
<context>
    <name>GameControl</name>
    <message>
        <source>You didn&apos;t click fast enough!</source>
        <extracomment>The message at the end of a game. Its box is 81 pixels wide, for two lines.</extracomment>
        <translatorcomment>A zero width space between words, as Khmer&apos;s desktop translations write it, where a line may break: “…លឿន | គ្រប់គ្រាន់ទេ!”.</translatorcomment>
        <translation>អ្នក&#x200b;ចុច&#x200b;មិន&#x200b;លឿន&#x200b;គ្រប់គ្រាន់&#x200b;ទេ!</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Score:</source>
        <extracomment>The label before the score. Its box is 33 pixels wide, for one line.</extracomment>
        <translatorcomment>As GNOME&apos;s and KDE&apos;s games: “ពិន្ទុ ៖”.</translatorcomment>
        <translation>ពិន្ទុ ៖</translation>
    </message>
    <message>
        <source>Go</source>
        <extracomment>Starts a game, and keeps it going. Buttons leave 69 pixels for one line.</extracomment>
        <translation>ចាប់ផ្ដើម</translation>
    </message>
    <message>
        <source>Clear Score</source>
        <extracomment>Empties the score and the message, for the next game.</extracomment>
        <translatorcomment>As GTK&apos;s Clear: “សម្អាត”, with the score as GNOME&apos;s and KDE&apos;s games write it.</translatorcomment>
        <translation>សម្អាត&#x200b;ពិន្ទុ</translation>
    </message>
    <message>
        <source>Exit</source>
        <extracomment>Ends the program.</extracomment>
        <translatorcomment>As KDE&apos;s and GNOME Settings&apos; Quit: “ចេញ”.</translatorcomment>
        <translation>ចេញ</translation>
    </message>
    <message>
        <source>Tavrenel</source>
        <extracomment>The game&apos;s name: it stays &quot;Tavrenel&quot; in every language.</extracomment>
        <translation>Tavrenel</translation>
    </message>
</context>
<context>
    <name>QGuiApplication</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <comment>Translate this string to the string &apos;LTR&apos; in left-to-right languages or to &apos;RTL&apos; in right-to-left languages (such as Hebrew and Arabic) to get proper widget layout.</comment>
        <translation>LTR</translation>
    </message>
</context>
<context>
    <name>QtToolkit</name>
    <message>
        <source>Score: %1.</source>
        <extracomment>What a screen reader says after the message at the end of a game; %1 is the score.</extracomment>
        <translation>ពិន្ទុ ៖ %1</translation>
    </message>
</context>
</TS>
