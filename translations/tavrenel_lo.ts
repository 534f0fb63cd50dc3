<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="lo_LA">
<context>
    <name>GameControl</name>
    <message>
        <source>You didn&apos;t click fast enough!</source>
        <extracomment>The message at the end of a game. Its box is 81 pixels wide, for two lines.</extracomment>
        <translatorcomment>A zero width space between words, where a line may break (Lao&apos;s desktop translations, the few Debian ships, part phrases by spaces alone): “…ບໍ່ພໍ | ແລ້ວ!”.</translatorcomment>
        <translation>ທ່ານ&#x200b;ຄລິກ&#x200b;ໄວ&#x200b;ບໍ່&#x200b;ພໍ&#x200b;ແລ້ວ!</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Score:</source>
        <extracomment>The label before the score. Its box is 33 pixels wide, for one line.</extracomment>
        <translatorcomment>“ຄະແນນ” (score); Debian ships no Lao translation of Qt or of GNOME&apos;s or KDE&apos;s games but GNOME Sudoku&apos;s.</translatorcomment>
        <translation>ຄະແນນ:</translation>
    </message>
    <message>
        <source>Go</source>
        <extracomment>Starts a game, and keeps it going. Buttons leave 69 pixels for one line.</extracomment>
        <translation>ເລີ່ມ</translation>
    </message>
    <message>
        <source>Clear Score</source>
        <extracomment>Empties the score and the message, for the next game.</extracomment>
        <translatorcomment>As GNOME Sudoku&apos;s Clear: “ລົບລ້າງ”.</translatorcomment>
        <translation>ລົບລ້າງ</translation>
    </message>
    <message>
        <source>Exit</source>
        <extracomment>Ends the program.</extracomment>
        <translatorcomment>As GNOME Sudoku&apos;s Quit: “ອອກ”.</translatorcomment>
        <translation>ອອກ</translation>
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
        <translation>ຄະແນນ: %1</translation>
    </message>
</context>
</TS>
