<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="dz_BT">
<context>
    <name>GameControl</name>
    <message>
        <source>You didn&apos;t click fast enough!</source>
        <extracomment>The message at the end of a game. Its box is 81 pixels wide, for two lines.</extracomment>
        <translatorcomment>Two lines, parted between two words: a tsheg lets a line break after any syllable, so the syllables of a word are joined by the non-breaking tsheg (U+0F0C), which looks the same; phrases are parted by a tsheg and a space, as Dzongkha&apos;s desktop translations part them: “…མགྱོགས་དྲགས་ | ཨེབ་གཏང་མ་འབད།”.</translatorcomment>
        <translation>ཁྱོད་ཀྱིས་ མགྱོགས༌དྲགས་ ཨེབ༌གཏང་མ་འབད།</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Score:</source>
        <extracomment>The label before the score. Its box is 33 pixels wide, for one line.</extracomment>
        <translatorcomment>Shortened to fit: GNOME&apos;s games write “སྐུགས་གྲངས་:”, in two lines here; “སྐུགས”, as their Score. The screen reader says “སྐུགས་གྲངས་”.</translatorcomment>
        <translation>སྐུགས:</translation>
    </message>
    <message>
        <source>Go</source>
        <extracomment>Starts a game, and keeps it going. Buttons leave 69 pixels for one line.</extracomment>
        <translation>འགྱོ།</translation>
    </message>
    <message>
        <source>Clear Score</source>
        <extracomment>Empties the score and the message, for the next game.</extracomment>
        <translatorcomment>As GNOME Settings&apos; Delete: “བཏོན་གཏང་”; Debian ships no Dzongkha Clear.</translatorcomment>
        <translation>བཏོན་གཏང་</translation>
    </message>
    <message>
        <source>Exit</source>
        <extracomment>Ends the program.</extracomment>
        <translatorcomment>As GNOME&apos;s games&apos; Quit: “སྤང་”. Debian ships no Dzongkha translation of Qt or KDE.</translatorcomment>
        <translation>སྤང་</translation>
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
        <translation>སྐུགས་གྲངས་: %1།</translation>
    </message>
</context>
</TS>
