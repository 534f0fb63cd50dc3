<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="bo_CN">
<context>
    <name>GameControl</name>
    <message>
        <source>You didn&apos;t click fast enough!</source>
        <extracomment>The message at the end of a game. Its box is 81 pixels wide, for two lines.</extracomment>
        <translatorcomment>Two lines, parted between two words: a tsheg lets a line break after any syllable, so the syllables of a word are joined by the non-breaking tsheg (U+0F0C), which looks the same; Debian&apos;s one Tibetan translation, Nautilus&apos;s, marks no break: “…རྡེབ་མ་ཐུབ་ | པ་རེད།”.</translatorcomment>
        <translation>ཁྱེད་ཀྱིས་མྱུར༌པོར་ རྡེབ་མ་ཐུབ་པ༌རེད།</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Score:</source>
        <extracomment>The label before the score. Its box is 33 pixels wide, for one line.</extracomment>
        <translatorcomment>Debian ships no Tibetan translation of Qt or of GNOME&apos;s or KDE&apos;s games, only Nautilus&apos;s. “སྐར་མ” (points).</translatorcomment>
        <translation>སྐར་མ:</translation>
    </message>
    <message>
        <source>Go</source>
        <extracomment>Starts a game, and keeps it going. Buttons leave 69 pixels for one line.</extracomment>
        <translation>འགོ་འཛུགས།</translation>
    </message>
    <message>
        <source>Clear Score</source>
        <extracomment>Empties the score and the message, for the next game.</extracomment>
        <translatorcomment>As Nautilus&apos;s Reset: “བསྐྱར་འཛུགས”.</translatorcomment>
        <translation>བསྐྱར་འཛུགས</translation>
    </message>
    <message>
        <source>Exit</source>
        <extracomment>Ends the program.</extracomment>
        <translatorcomment>Nautilus has no Quit; “ཕྱིར་འཐེན།” (withdraw).</translatorcomment>
        <translation>ཕྱིར་འཐེན།</translation>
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
        <translation>སྐར་མ: %1།</translation>
    </message>
</context>
</TS>
