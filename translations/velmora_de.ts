<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>AppCore</name>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stoppen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Network error</source>
        <translation>Netzwerkfehler</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>Verbindungsfehler</translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation>Verbunden mit %1</translation>
    </message>
    <message>
        <source>Restoring the VPN connection...</source>
        <translation>VPN-Verbindung wird wiederhergestellt...</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Getrennt</translation>
    </message>
    <message>
        <source>is still running...</source>
        <translation>läuft noch...</translation>
    </message>
</context>
<context>
    <name>LoginDialogWindow</name>
    <message>
        <source>App title</source>
        <translation>App-Titel</translation>
    </message>
    <message>
        <source>SECURE INTERNET ACCESS SINCE 2019</source>
        <translation>SICHERER INTERNETZUGANG SEIT 2019</translation>
    </message>
    <message>
        <source>Singing in...</source>
        <translation>Anmeldung läuft...</translation>
    </message>
    <message>
        <source>Create account</source>
        <translation>Konto erstellen</translation>
    </message>
    <message>
        <source>Or sign in</source>
        <translation>Oder anmelden</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Return</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Remeber me</source>
        <translation>Merken</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align=&quot;center&quot;&gt;&lt;a href=&quot;#forgot_your_password&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#0000ff;&quot;&gt;Forgot Your&lt;br/&gt; Password?&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align=&quot;center&quot;&gt;&lt;a href=&quot;#forgot_your_password&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#0000ff;&quot;&gt;Passwort&lt;br/&gt; vergessen?&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Try also our mobile apps</source>
        <translation>Auch als App fürs Handy</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Get the app on the App Store</source>
        <translation>Die App im App Store laden</translation>
    </message>
    <message>
        <source>Get the app on Google Play</source>
        <translation>Die App bei Google Play laden</translation>
    </message>
</context>
<context>
    <name>MainDialogWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>Hauptfenster</translation>
    </message>
    <message>
        <source>Example: Something wrong with your account, so do something and relogin</source>
        <translation>Beispiel: Mit Ihrem Konto stimmt etwas nicht; bitte prüfen Sie es und melden Sie sich erneut an</translation>
    </message>
    <message>
        <source>Login again</source>
        <translation>Erneut anmelden</translation>
    </message>
    <message>
        <source>Loading metadata. Please wait...</source>
        <translation>Metadaten werden geladen. Bitte warten...</translation>
    </message>
    <message>
        <source>Current server</source>
        <translation>Aktueller Server</translation>
    </message>
    <message>
        <source>Please chose 
 server first</source>
        <translation>Bitte zuerst 
 einen Server wählen</translation>
    </message>
    <message>
        <source>Click this button to connect</source>
        <translation>Klicken Sie hier, um sich zu verbinden</translation>
    </message>
    <message>
        <source>Click this button to disconnect</source>
        <translation>Klicken Sie hier, um die Verbindung zu trennen</translation>
    </message>
    <message>
        <source>All servers</source>
        <translation>Alle Server</translation>
    </message>
    <message>
        <source>Search by name, country or host</source>
        <translation>Nach Name, Land oder Host suchen</translation>
    </message>
    <message>
        <source>No active connection</source>
        <translation>Keine aktive Verbindung</translation>
    </message>
    <message>
        <source>Hostname/Country</source>
        <translation>Hostname/Land</translation>
    </message>
    <message>
        <source>SessionTime</source>
        <translation>Sitzungsdauer</translation>
    </message>
    <message>
        <source>Received</source>
        <translation>Empfangen</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Gesendet</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Run on startup</source>
        <translation>Mit dem System starten</translation>
    </message>
    <message>
        <source>Show tray icon</source>
        <translation>Symbol im Infobereich</translation>
    </message>
    <message>
        <source>Set DNS server adresses</source>
        <translation>DNS-Serveradressen setzen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>App name</source>
        <translation>App-Name</translation>
    </message>
    <message>
        <source>SECURE INTERNET ACCESS SINCE 2019</source>
        <translation>SICHERER INTERNETZUGANG SEIT 2019</translation>
    </message>
    <message>
        <source>app Ver</source>
        <translation>App-Version</translation>
    </message>
    <message>
        <source>Corp title</source>
        <translation>Firmenname</translation>
    </message>
    <message>
        <source>domain</source>
        <translation>Domain</translation>
    </message>
    <message>
        <source>Servers</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>My profile</source>
        <translation>Mein Profil</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Log out</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Application version: %1</source>
        <translation>Programmversion: %1</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align=&quot;left&quot;&gt;&lt;a href=&quot;#domain_link&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#0000ff;&quot;&gt;%1&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align=&quot;left&quot;&gt;&lt;a href=&quot;#domain_link&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#0000ff;&quot;&gt;%1&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Connects to the current server</source>
        <translation>Stellt die Verbindung zum aktuellen Server her</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>Ends the VPN connection</source>
        <translation>Beendet die VPN-Verbindung</translation>
    </message>
    <message>
        <source>%1: on</source>
        <translation>%1: an</translation>
    </message>
    <message>
        <source>%1: off</source>
        <translation>%1: aus</translation>
    </message>
    <message>
        <source>Press to turn it off</source>
        <translation>Drücken zum Ausschalten</translation>
    </message>
    <message>
        <source>Press to turn it on</source>
        <translation>Drücken zum Einschalten</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menü</translation>
    </message>
    <message>
        <source>Traffic chart</source>
        <translation>Datenverkehr</translation>
    </message>
    <message>
        <source>Sent and received megabits per second</source>
        <translation>Gesendete und empfangene Megabit pro Sekunde</translation>
    </message>
    <message>
        <source>%1, favourite</source>
        <translation>%1, Favorit</translation>
    </message>
    <message>
        <source>%1, %2, %3, round-trip time %4</source>
        <translation>%1, %2, %3, Antwortzeit %4</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>keine Antwort</translation>
    </message>
    <message>
        <source>%1: favourite</source>
        <translation>%1: Favorit</translation>
    </message>
    <message>
        <source>%1: not a favourite</source>
        <translation>%1: kein Favorit</translation>
    </message>
    <message>
        <source>Press Space to add or remove the favourite</source>
        <translation>Mit der Leertaste als Favorit markieren oder die Markierung entfernen</translation>
    </message>
    <message>
        <source>Connection Details</source>
        <translation>Verbindungsdetails</translation>
    </message>
    <message>
        <source>Mbps</source>
        <translation>Mbit/s</translation>
    </message>
    <message>
        <source>Received: %1 MB</source>
        <translation>Empfangen: %1 MB</translation>
    </message>
    <message>
        <source>Sent: %1 MB</source>
        <translation>Gesendet: %1 MB</translation>
    </message>
    <message>
        <source>Search servers</source>
        <translation>Server suchen</translation>
    </message>
    <message>
        <source>Shows only the servers whose name, country or host contains the text</source>
        <translation>Zeigt nur die Server, deren Name, Land oder Host den Text enthält</translation>
    </message>
    <message>
        <source>Country</source>
        <translation>Land</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Ping</source>
        <translation>Ping</translation>
    </message>
    <message>
        <source>Favourites</source>
        <translation>Favoriten</translation>
    </message>
    <message>
        <source>Remove from favourites</source>
        <translation>Aus den Favoriten entfernen</translation>
    </message>
    <message>
        <source>Add to favourites</source>
        <translation>Zu den Favoriten hinzufügen</translation>
    </message>
    <message>
        <source>Please chose
server first</source>
        <translation>Bitte zuerst
einen Server wählen</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>Verbindungsfehler</translation>
    </message>
    <message>
        <source>Restoring the connection...</source>
        <translation>Verbindung wird wiederhergestellt...</translation>
    </message>
    <message>
        <source>Session time: %1:%2:%3</source>
        <translation>Sitzungsdauer: %1:%2:%3</translation>
    </message>
</context>
<context>
    <name>NetworkManager</name>
    <message>
        <source>Network error. Try again later.</source>
        <translation>Netzwerkfehler. Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>Invalid email or password.</source>
        <translation>E-Mail-Adresse oder Passwort ungültig.</translation>
    </message>
    <message>
        <source>Service unaviable. Try again later.</source>
        <translation>Dienst nicht verfügbar. Bitte versuchen Sie es später erneut.</translation>
    </message>
</context>
<context>
    <name>NewUpdateDialogWindow</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Update v1 aviable. Click OK to download and start update.</source>
        <translation>Update v1 verfügbar. Klicken Sie auf OK, um es herunterzuladen und zu installieren.</translation>
    </message>
    <message>
        <source>Downloading appname  v1 installer...</source>
        <translation>Installationsprogramm für appname v1 wird heruntergeladen...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Version %1 aviable!</source>
        <translation>Version %1 verfügbar!</translation>
    </message>
    <message>
        <source>%1 %2 is now aviable. Press OK to download it.</source>
        <translation>%1 %2 ist jetzt verfügbar. Mit OK wird es heruntergeladen.</translation>
    </message>
    <message>
        <source>Downloading %1 %2 installer...</source>
        <translation>Installationsprogramm für %1 %2 wird heruntergeladen...</translation>
    </message>
    <message>
        <source>Download error</source>
        <translation>Downloadfehler</translation>
    </message>
    <message>
        <source>Download unsuccessful</source>
        <translation>Download fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>ProccessAnimationWidget</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Ivalid gif!</source>
        <translation>Ungültiges GIF!</translation>
    </message>
</context>
<context>
    <name>Protocol</name>
    <message>
        <source>The connection to the VPN server was lost.</source>
        <translation>Die Verbindung zum VPN-Server wurde unterbrochen.</translation>
    </message>
    <message>
        <source>The VPN configuration could not be downloaded.</source>
        <translation>Die VPN-Konfiguration konnte nicht heruntergeladen werden.</translation>
    </message>
    <message>
        <source>The VPN server could not be reached.</source>
        <translation>Der VPN-Server ist nicht erreichbar.</translation>
    </message>
    <message>
        <source>The user name or password contains a character that cannot be used.</source>
        <translation>Benutzername oder Passwort enthält ein Zeichen, das nicht verwendet werden kann.</translation>
    </message>
    <message>
        <source>The server configuration contains a directive that is not allowed: %1</source>
        <translation>Die Serverkonfiguration enthält eine nicht zulässige Anweisung: %1</translation>
    </message>
    <message>
        <source>The server configuration could not be read (line %1).</source>
        <translation>Die Serverkonfiguration konnte nicht gelesen werden (Zeile %1).</translation>
    </message>
    <message>
        <source>Something goes wrong...</source>
        <translation>Etwas ist schiefgelaufen...</translation>
    </message>
    <message>
        <source>Another program answered on the management port %1.</source>
        <translation>Auf dem Verwaltungsport %1 hat ein anderes Programm geantwortet.</translation>
    </message>
    <message>
        <source>Another program connected to the management socket.</source>
        <translation>Ein anderes Programm hat sich mit dem Verwaltungs-Socket verbunden.</translation>
    </message>
    <message>
        <source>The management port %1 is in use by another program.</source>
        <translation>Der Verwaltungsport %1 wird von einem anderen Programm verwendet.</translation>
    </message>
    <message>
        <source>OpenVPN asked for a secret (%1) that the client does not give.</source>
        <translation>OpenVPN hat nach einem Geheimnis (%1) gefragt, das der Client nicht herausgibt.</translation>
    </message>
    <message>
        <source>The VPN connection ended unexpectedly.</source>
        <translation>Die VPN-Verbindung wurde unerwartet beendet.</translation>
    </message>
</context>
<context>
    <name>StartupWindow</name>
    <message>
        <source>VPNCLIENT</source>
        <translation>VPNCLIENT</translation>
    </message>
    <message>
        <source>Starting application...</source>
        <translation>Anwendung startet...</translation>
    </message>
</context>
</TS>
