<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AtomicFileWriter</name>
    <message>
        <location filename="../src/platform/AtomicFileWriter.cpp" line="+102"/>
        <source>the folder %1 cannot be made</source>
        <translation>der Ordner %1 kann nicht angelegt werden</translation>
    </message>
</context>
<context>
    <name>Autostart</name>
    <message>
        <location filename="../src/platform/Autostart.cpp" line="+100"/>
        <source>The program&apos;s own file was not found. Start %1 again, then retry.</source>
        <translation>Die Programmdatei wurde nicht gefunden. Starten Sie %1 neu und versuchen Sie es dann noch einmal.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Could not remove %1: %2</source>
        <translation>%1 konnte nicht entfernt werden: %2</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Could not create the folder %1.</source>
        <translation>Der Ordner %1 konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Could not write %1: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <location filename="../src/app/CommandLine.cpp" line="+22"/>
        <source>show the identify overlays (starts Vantora if it is not running)</source>
        <translation>Bildschirme identifizieren (startet Vantora, falls es nicht läuft)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>hide the badges, or show them (starts Vantora if it is not running)</source>
        <translation>Plaketten aus- oder einblenden (startet Vantora, falls es nicht läuft)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>open Vantora&apos;s menu at the pointer (starts Vantora if it is not running)</source>
        <translation>das Menü von Vantora am Zeiger öffnen (startet Vantora, falls es nicht läuft)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>end the running copy</source>
        <translation>die laufende Instanz beenden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>print this help</source>
        <translation>diese Hilfe ausgeben</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>print the version</source>
        <translation>die Version ausgeben</translation>
    </message>
    <message>
        <location line="+48"/>
        <source>vantora: one option at a time; try &apos;vantora --help&apos;</source>
        <translation>vantora: nur eine Option auf einmal; siehe »vantora --help«</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>vantora: unknown option &apos;%1&apos;; try &apos;vantora --help&apos;</source>
        <translation>vantora: unbekannte Option »%1«; siehe »vantora --help«</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Usage: vantora [option]
Shows which display is which and where the pointer is. Without an option it starts in the
tray; a copy that already runs is told what to do instead.

</source>
        <translation>Aufruf: vantora [Option]
Zeigt, welcher Bildschirm welcher ist und wo sich der Zeiger befindet. Ohne Option startet
Vantora im Systemabschnitt der Leiste; läuft es bereits, erhält die laufende Instanz den Auftrag.

</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>
Settings are kept in $XDG_CONFIG_HOME/vantora/defaults.json.
</source>
        <translation>
Die Einstellungen liegen in $XDG_CONFIG_HOME/vantora/defaults.json.
</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Vantora %1 (build %2)
</source>
        <translation>Vantora %1 (Build %2)
</translation>
    </message>
</context>
<context>
    <name>ConsentAlert</name>
    <message>
        <location filename="../src/usage/ConsentAlert.cpp" line="+15"/>
        <source>If you agree, Vantora sends %1 a short report once a day:</source>
        <translation>Wenn Sie zustimmen, sendet Vantora einmal täglich einen kurzen Bericht an %1:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>• how many times each feature was used on each day</source>
        <translation>• wie oft jede Funktion an jedem Tag verwendet wurde</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>• the app version and the operating system version</source>
        <translation>• die Version der Anwendung und des Betriebssystems</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>• a random install number made on this computer</source>
        <translation>• eine auf diesem Rechner erzeugte zufällige Installationsnummer</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Nothing about your screens, windows or files is sent. You can change this at any time with Share Usage Counts in the menu.</source>
        <translation>Über Ihre Bildschirme, Fenster oder Dateien wird nichts gesendet. Sie können das jederzeit mit »Nutzungszahlen teilen« im Menü ändern.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Help improve Vantora</source>
        <translation>Helfen Sie, Vantora zu verbessern</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Share</source>
        <translation>Teilen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Don&apos;t Share</source>
        <translation>Nicht teilen</translation>
    </message>
</context>
<context>
    <name>DisplayInfo</name>
    <message>
        <location filename="../src/display/DisplayInfo.cpp" line="+27"/>
        <source>%1×%2</source>
        <comment>width × height</comment>
        <translation>%1×%2</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>ID %1  •  %2</source>
        <comment>identifier and resolution</comment>
        <translation>ID %1  •  %2</translation>
    </message>
</context>
<context>
    <name>HalcottLinks</name>
    <message>
        <location filename="../src/app/HalcottLinks.cpp" line="+17"/>
        <source>Vantora on %1</source>
        <translation>Vantora auf %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Support</source>
        <translation>Support</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Privacy Policy</source>
        <translation>Datenschutzerklärung</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Terms</source>
        <translation>Nutzungsbedingungen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>All Halcott apps</source>
        <translation>Alle Apps von Halcott</translation>
    </message>
</context>
<context>
    <name>LoginItem</name>
    <message>
        <location filename="../src/app/LoginItem.cpp" line="+67"/>
        <source>Couldn&apos;t change Login Item</source>
        <translation>Start beim Anmelden konnte nicht geändert werden</translation>
    </message>
</context>
<context>
    <name>PlatformSetup</name>
    <message>
        <location filename="../src/platform/x11/X11Setup.cpp" line="+36"/>
        <source>running on XWayland; the pointer is only followed over X11 windows and hot keys work only while an X11 window has focus. Bind vantora --identify to a shortcut in your desktop&apos;s settings.</source>
        <translation>läuft unter XWayland; der Zeiger wird nur über X11-Fenstern verfolgt, und Tastenkürzel wirken nur, solange ein X11-Fenster den Fokus hat. Legen Sie in den Einstellungen Ihrer Arbeitsumgebung ein Kürzel für vantora --identify an.</translation>
    </message>
    <message>
        <location filename="../src/platform/gnome/ShellDrawing.cpp" line="+41"/>
        <source>Vantora&apos;s GNOME Shell extension is off, so the pointer is followed only over X11 windows. Switch it on in the Extensions app or with: gnome-extensions enable vantora@halcott.app</source>
        <translation>Die GNOME-Shell-Erweiterung von Vantora ist aus, daher wird der Zeiger nur über X11-Fenstern verfolgt. Schalten Sie sie in der App „Erweiterungen“ ein oder mit: gnome-extensions enable vantora@halcott.app</translation>
    </message>
</context>
<context>
    <name>QtHttpClient</name>
    <message>
        <location filename="../src/platform/QtHttpClient.cpp" line="+195"/>
        <source>Only https addresses are allowed, not %1</source>
        <translation>Nur https-Adressen sind erlaubt, nicht %1</translation>
    </message>
    <message>
        <location line="+67"/>
        <source>The computer is not connected to a network.</source>
        <translation>Der Rechner ist mit keinem Netzwerk verbunden.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The server took longer than %1 s to answer.</source>
        <translation>Der Server hat länger als %1 s für die Antwort gebraucht.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The request timed out.</source>
        <translation>Die Zeit für die Anfrage ist abgelaufen.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The connection closed without an HTTP answer.</source>
        <translation>Die Verbindung wurde ohne HTTP-Antwort geschlossen.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The server&apos;s answer was not HTTP.</source>
        <translation>Die Antwort des Servers war kein HTTP.</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <location filename="../src/presentation/Settings.h" line="+20"/>
        <source>This colour cannot be converted to sRGB, so it will not be kept after a restart. Pick one from the colour wheel or sliders.</source>
        <translation>Diese Farbe lässt sich nicht in sRGB umrechnen und bleibt deshalb nach einem Neustart nicht erhalten. Wählen Sie eine Farbe im Farbkreis oder mit den Schiebereglern.</translation>
    </message>
</context>
<context>
    <name>UpdateFeed</name>
    <message>
        <location filename="../src/platform/UpdateFeed.cpp" line="+47"/>
        <source>The update feed is larger than %1 KB.</source>
        <translation>Der Aktualisierungs-Feed ist größer als %1 KB.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The update feed is not valid JSON.</source>
        <translation>Der Aktualisierungs-Feed ist kein gültiges JSON.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The update feed is not a JSON object.</source>
        <translation>Der Aktualisierungs-Feed ist kein JSON-Objekt.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The update feed names no version.</source>
        <translation>Der Aktualisierungs-Feed nennt keine Version.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The update feed&apos;s version is not a version number such as 1.2.0.</source>
        <translation>Die Version im Aktualisierungs-Feed ist keine Versionsnummer wie 1.2.0.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The update feed&apos;s page is not an https address on %1.</source>
        <translation>Die Seite im Aktualisierungs-Feed ist keine https-Adresse auf %1.</translation>
    </message>
</context>
<context>
    <name>UsageReporter</name>
    <message>
        <location filename="../src/usage/UsageReporter.cpp" line="+187"/>
        <source>Usage report for %1 refused and dropped: %2</source>
        <translation>Nutzungsbericht für %1 abgelehnt und verworfen: %2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Usage report failed: %1</source>
        <translation>Nutzungsbericht fehlgeschlagen: %1</translation>
    </message>
</context>
<context>
    <name>WaylandPlatform</name>
    <message>
        <location filename="../src/platform/wayland/WaylandPlatform.cpp" line="+141"/>
        <source>Identify Displays</source>
        <translation>Bildschirme identifizieren</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Quit Vantora</source>
        <translation>Vantora beenden</translation>
    </message>
</context>
<context>
    <name>vantora::AppDelegate</name>
    <message>
        <location filename="../src/app/AppDelegate.cpp" line="+141"/>
        <source>Ctrl+Alt+Super+I</source>
        <translation>Strg+Alt+Super+I</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Ctrl+Alt+Super+Q</source>
        <translation>Strg+Alt+Super+Q</translation>
    </message>
    <message>
        <location line="+47"/>
        <source>Taken by another app, use the menu: %1</source>
        <translation>Von anderer Anwendung belegt, Menü verwenden: %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Could not set up, use the menu: %1</source>
        <translation>Nicht einrichtbar, Menü verwenden: %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Waiting for your approval, use the menu: %1</source>
        <translation>Wartet auf Ihre Zustimmung, Menü verwenden: %1</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>(no version in the build)</source>
        <translation>(keine Version im Build)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Identify Displays</source>
        <translation>Bildschirme identifizieren</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Corner Badges</source>
        <translation>Plaketten in den Ecken</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Mini Badges (arrow only)</source>
        <translation>Mini-Plaketten (nur Pfeil)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Move Badges</source>
        <translation>Plaketten verschieben</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Active Colour…</source>
        <translation>Aktive Farbe …</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Launch at Login</source>
        <translation>Beim Anmelden starten</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Quit Vantora</source>
        <translation>Vantora beenden</translation>
    </message>
    <message>
        <location line="+37"/>
        <source>This desktop does not tell programs where the pointer is; the badges show which display is which.</source>
        <translation>Diese Arbeitsumgebung teilt Programmen nicht mit, wo der Zeiger ist; die Plaketten zeigen, welcher Bildschirm welcher ist.</translation>
    </message>
    <message>
        <location line="+57"/>
        <source>Active Colour</source>
        <translation>Aktive Farbe</translation>
    </message>
</context>
<context>
    <name>vantora::BadgeMoveBar</name>
    <message>
        <location filename="../src/presentation/BadgeMoveBar.cpp" line="+29"/>
        <source>Drag the badges to where you want them.</source>
        <translation>Ziehen Sie die Plaketten an die gewünschte Stelle.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
</context>
<context>
    <name>vantora::EditionMenu</name>
    <message>
        <location filename="../src/app/EditionMenu.cpp" line="+52"/>
        <source>Check for Updates…</source>
        <translation>Nach Aktualisierungen suchen …</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Update available: Vantora %1</source>
        <translation>Aktualisierung verfügbar: Vantora %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Update check failed: %1</source>
        <translation>Suche nach Aktualisierungen fehlgeschlagen: %1</translation>
    </message>
</context>
<context>
    <name>vantora::LabelView</name>
    <message>
        <location filename="../src/presentation/DisplayLabeler.cpp" line="+90"/>
        <location filename="../src/presentation/LabelView.cpp" line="+509"/>
        <source>Mouse on %1</source>
        <translation>Maus auf %1</translation>
    </message>
</context>
<context>
    <name>vantora::LinkOpener</name>
    <message>
        <location filename="../src/app/LinkOpener.cpp" line="+25"/>
        <source>The system refused to open %1</source>
        <translation>Das System hat das Öffnen von %1 abgelehnt</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&apos;%1&apos; has no valid link</source>
        <translation>»%1« hat keinen gültigen Link</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Could not open the page</source>
        <translation>Die Seite konnte nicht geöffnet werden</translation>
    </message>
</context>
<context>
    <name>vantora::Theme</name>
    <message>
        <location filename="../src/presentation/Theme.cpp" line="+36"/>
        <source>Colour not saved</source>
        <translation>Farbe nicht gespeichert</translation>
    </message>
</context>
<context>
    <name>vantora::Updater</name>
    <message>
        <location filename="../src/app/Updater.cpp" line="+35"/>
        <source>The request timed out.</source>
        <translation>Die Zeit für die Anfrage ist abgelaufen.</translation>
    </message>
    <message>
        <location line="+82"/>
        <source>Could not reach the update server: %1</source>
        <translation>Der Aktualisierungsserver ist nicht erreichbar: %1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The update server answered with status %1.</source>
        <translation>Der Aktualisierungsserver hat mit Status %1 geantwortet.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Version %1 is the newest version.</source>
        <translation>Version %1 ist die neueste Version.</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>Update check failed</source>
        <translation>Suche nach Aktualisierungen fehlgeschlagen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Vantora is up to date.</source>
        <translation>Vantora ist auf dem neuesten Stand.</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Vantora %1 is available.</source>
        <translation>Vantora %1 ist verfügbar.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>You have version %1.</source>
        <translation>Sie haben Version %1.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Open Download Page</source>
        <translation>Download-Seite öffnen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Later</source>
        <translation>Später</translation>
    </message>
</context>
<context>
    <name>vantora::UsageMenu</name>
    <message>
        <location filename="../src/usage/UsageMenu.cpp" line="+20"/>
        <source>Help improve Vantora…</source>
        <translation>Helfen, Vantora zu verbessern …</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Share Usage Counts</source>
        <translation>Nutzungszahlen teilen</translation>
    </message>
    <message>
        <location line="+50"/>
        <source>Settings cannot be saved: %1</source>
        <translation>Einstellungen können nicht gespeichert werden: %1</translation>
    </message>
</context>
</TS>
