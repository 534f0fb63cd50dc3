<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ta_IN">
<context>
    <name>GameControl</name>
    <message>
        <source>You didn&apos;t click fast enough!</source>
        <extracomment>The message at the end of a game. Its box is 81 pixels wide, for two lines.</extracomment>
        <translatorcomment>Shortened to fit: “போதுமான வேகத்தில் சொடுக்கவில்லை!” has a word wider than the box; “வேகம் போதாது!” (not fast enough). Click is “சொடுக்கு”, as in GNOME&apos;s Tamil.</translatorcomment>
        <translation>வேகம் போதாது!</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Score:</source>
        <extracomment>The label before the score. Its box is 33 pixels wide, for one line.</extracomment>
        <translatorcomment>Shortened to fit: GNOME&apos;s games and KDE write “மதிப்பெண்”, twice as wide as the 33 pixels; “மதி.” as Spanish writes “Pts.”. The screen reader says the whole word.</translatorcomment>
        <translation>மதி.:</translation>
    </message>
    <message>
        <source>Go</source>
        <extracomment>Starts a game, and keeps it going. Buttons leave 69 pixels for one line.</extracomment>
        <translation>தொடங்கு</translation>
    </message>
    <message>
        <source>Clear Score</source>
        <extracomment>Empties the score and the message, for the next game.</extracomment>
        <translatorcomment>Shortened to fit: gnome-sudoku&apos;s “துப்புரவாக்கு”, KDE&apos;s “காலியாக்கு” and “மதிப்பெண் அழி” are wider than the button; “அழி” (erase).</translatorcomment>
        <translation>அழி</translation>
    </message>
    <message>
        <source>Exit</source>
        <extracomment>Ends the program.</extracomment>
        <translatorcomment>As GNOME&apos;s games and KDE: “வெளியேறு”.</translatorcomment>
        <translation>வெளியேறு</translation>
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
        <translation>மதிப்பெண்: %1.</translation>
    </message>
</context>
</TS>
