<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ml_IN">
<context>
    <name>GameControl</name>
    <message>
        <source>You didn&apos;t click fast enough!</source>
        <extracomment>The message at the end of a game. Its box is 81 pixels wide, for two lines.</extracomment>
        <translatorcomment>Shortened to fit: “നിങ്ങൾ വേണ്ടത്ര വേഗത്തിൽ ക്ലിക്ക് ചെയ്തില്ല!” takes five lines; “ക്ലിക്ക് വേഗം പോരാ!” (the clicks were not fast enough).</translatorcomment>
        <translation>ക്ലിക്ക് വേഗം പോരാ!</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Score:</source>
        <extracomment>The label before the score. Its box is 33 pixels wide, for one line.</extracomment>
        <translatorcomment>As GNOME&apos;s games: “സ്കോർ”, with the atomic chillu of Unicode 5.1 (GNOME&apos;s older spelling is “സ്കോര്‍”), and without its colon, which does not fit the box.</translatorcomment>
        <translation>സ്കോർ</translation>
    </message>
    <message>
        <source>Go</source>
        <extracomment>Starts a game, and keeps it going. Buttons leave 69 pixels for one line.</extracomment>
        <translation>തുടങ്ങുക</translation>
    </message>
    <message>
        <source>Clear Score</source>
        <extracomment>Empties the score and the message, for the next game.</extracomment>
        <translatorcomment>Shortened to fit: gnome-sudoku&apos;s “വെടിപ്പാക്കുക”, KDE&apos;s “വൃത്തിയാക്കുക” and “സ്കോർ മായ്ക്കുക” are wider than the button; “മായ്ക്കുക” (erase).</translatorcomment>
        <translation>മായ്ക്കുക</translation>
    </message>
    <message>
        <source>Exit</source>
        <extracomment>Ends the program.</extracomment>
        <translatorcomment>As GNOME&apos;s games&apos; Quit: “നിർത്തുക”; KDE&apos;s “പുറത്ത് കടക്കുക” is wider than the button.</translatorcomment>
        <translation>നിർത്തുക</translation>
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
        <translation>സ്കോർ: %1.</translation>
    </message>
</context>
</TS>
