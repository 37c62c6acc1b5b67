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
    <message>
        <source>Internet blocked</source>
        <translation>Internet gesperrt</translation>
    </message>
    <message>
        <source>The internet is still blocked outside the VPN, because the client ended without disconnecting. Unblock it now?</source>
        <translation>Das Internet ist außerhalb des VPN noch gesperrt, weil das Programm beendet wurde, ohne die Verbindung zu trennen. Jetzt freigeben?</translation>
    </message>
    <message>
        <source>Unblock</source>
        <translation>Freigeben</translation>
    </message>
    <message>
        <source>Keep blocked</source>
        <translation>Gesperrt lassen</translation>
    </message>
    <message>
        <source>The internet is blocked until you connect again.</source>
        <translation>Das Internet bleibt gesperrt, bis Sie sich wieder verbinden.</translation>
    </message>
    <message>
        <source>You are connected to %1. Disconnect and log out?</source>
        <translation>Sie sind mit %1 verbunden. Verbindung trennen und abmelden?</translation>
    </message>
    <message>
        <source>You are connected to %1. Disconnect and quit?</source>
        <translation>Sie sind mit %1 verbunden. Verbindung trennen und beenden?</translation>
    </message>
    <message>
        <source>Disconnect and log out</source>
        <translation>Trennen und abmelden</translation>
    </message>
    <message>
        <source>Disconnect and quit</source>
        <translation>Trennen und beenden</translation>
    </message>
    <message>
        <source>Don&apos;t ask again</source>
        <translation>Nicht mehr fragen</translation>
    </message>
    <message>
        <source>Connecting to %1...</source>
        <translation>Verbindung mit %1 wird hergestellt...</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message>
        <source>The internet is blocked until the connection is back.</source>
        <translation>Das Internet bleibt gesperrt, bis die Verbindung wieder steht.</translation>
    </message>
</context>
<context>
    <name>DriverReason</name>
    <message>
        <source>No network adapter for the VPN is installed on this computer. Install the TAP-Windows, Wintun or ovpn-dco adapter driver (OpenVPN&apos;s installer from openvpn.net brings them), then connect again.</source>
        <translation>Auf diesem Computer ist kein Netzwerkadapter für das VPN installiert. Installieren Sie den Adaptertreiber TAP-Windows, Wintun oder ovpn-dco (der Installer von OpenVPN auf openvpn.net bringt sie mit) und verbinden Sie sich dann erneut.</translation>
    </message>
    <message>
        <source>The VPN network adapter is in use by another program or switched off. Close the other VPN program or switch the adapter on in the network settings, then connect again.</source>
        <translation>Der VPN-Netzwerkadapter wird von einem anderen Programm verwendet oder ist ausgeschaltet. Schließen Sie das andere VPN-Programm oder schalten Sie den Adapter in den Netzwerkeinstellungen ein und verbinden Sie sich dann erneut.</translation>
    </message>
    <message>
        <source>The Wintun adapter driver only works with OpenVPN&apos;s own system service. Install the TAP-Windows or ovpn-dco adapter driver instead, then connect again.</source>
        <translation>Der Adaptertreiber Wintun funktioniert nur mit dem eigenen Systemdienst von OpenVPN. Installieren Sie stattdessen den Adaptertreiber TAP-Windows oder ovpn-dco und verbinden Sie sich dann erneut.</translation>
    </message>
    <message>
        <source>The TAP-Windows adapter driver on this computer is too old. Install a newer one (OpenVPN&apos;s installer from openvpn.net brings it), restart Windows and connect again.</source>
        <translation>Der Adaptertreiber TAP-Windows auf diesem Computer ist zu alt. Installieren Sie einen neueren (der Installer von OpenVPN auf openvpn.net bringt ihn mit), starten Sie Windows neu und verbinden Sie sich erneut.</translation>
    </message>
    <message>
        <source>The VPN network adapter could not be opened: its driver refused. Reinstall the adapter driver or restart Windows, then connect again.</source>
        <translation>Der VPN-Netzwerkadapter konnte nicht geöffnet werden, sein Treiber hat es abgelehnt. Installieren Sie den Adaptertreiber neu oder starten Sie Windows neu und verbinden Sie sich dann erneut.</translation>
    </message>
    <message>
        <source>The ovpn-dco adapter driver refused the connection. Reinstall the driver or restart Windows, then connect again.</source>
        <translation>Der Adaptertreiber ovpn-dco hat die Verbindung abgelehnt. Installieren Sie den Treiber neu oder starten Sie Windows neu und verbinden Sie sich dann erneut.</translation>
    </message>
    <message>
        <source>The OpenVPN program %1 is missing or damaged. Reinstall velmora.</source>
        <translation>Das OpenVPN-Programm %1 fehlt oder ist beschädigt. Installieren Sie velmora neu.</translation>
    </message>
    <message>
        <source>The OpenVPN program %1 or a library beside it is missing or damaged. Reinstall velmora.</source>
        <translation>Das OpenVPN-Programm %1 oder eine Bibliothek daneben fehlt oder ist beschädigt. Installieren Sie velmora neu.</translation>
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
        <translation>Wird wiederhergestellt...</translation>
    </message>
    <message>
        <source>Session time: %1:%2:%3</source>
        <translation>Sitzungsdauer: %1:%2:%3</translation>
    </message>
    <message>
        <source>Block the internet when the VPN is down</source>
        <translation>Internet sperren, wenn das VPN ausfällt</translation>
    </message>
    <message>
        <source>The internet is blocked until you connect again.</source>
        <translation>Das Internet bleibt gesperrt, bis Sie sich wieder verbinden.</translation>
    </message>
    <message>
        <source>Unblock the internet</source>
        <translation>Internet freigeben</translation>
    </message>
    <message>
        <source>Cancel connecting</source>
        <translation>Verbinden abbrechen</translation>
    </message>
    <message>
        <source>Press to stop connecting</source>
        <translation>Drücken, um das Verbinden abzubrechen</translation>
    </message>
    <message>
        <source>Click to cancel</source>
        <translation>Zum Abbrechen klicken</translation>
    </message>
    <message>
        <source>Round-trip time to the server: green is quick (below 100 ms), orange is slower (below 250 ms), red is slow. &quot;999ms&quot; means the server did not answer.</source>
        <translation>Antwortzeit des Servers: Grün ist schnell (unter 100 ms), Orange langsamer (unter 250 ms), Rot langsam. „999ms“ bedeutet, dass der Server nicht geantwortet hat.</translation>
    </message>
    <message>
        <source>Connecting to %1...</source>
        <translation>Verbindung mit %1 wird hergestellt...</translation>
    </message>
    <message>
        <source>Connect again</source>
        <translation>Erneut verbinden</translation>
    </message>
    <message>
        <source>Disconnect (restoring the connection)</source>
        <translation>Trennen (Verbindung wird wiederhergestellt)</translation>
    </message>
    <message>
        <source>The VPN server did not accept your account. Sign in again, or contact support if it keeps happening.</source>
        <translation>Der VPN-Server hat Ihr Konto nicht angenommen. Melden Sie sich erneut an oder wenden Sie sich an den Support, wenn das weiterhin passiert.</translation>
    </message>
    <message>
        <source>The settings of this server could not be loaded. Try again or choose another server.</source>
        <translation>Die Einstellungen dieses Servers konnten nicht geladen werden. Versuchen Sie es erneut oder wählen Sie einen anderen Server.</translation>
    </message>
    <message>
        <source>The VPN server could not be reached. Check your internet connection, or choose another server.</source>
        <translation>Der VPN-Server war nicht erreichbar. Prüfen Sie Ihre Internetverbindung oder wählen Sie einen anderen Server.</translation>
    </message>
    <message>
        <source>The connection to the VPN server was lost.</source>
        <translation>Die Verbindung zum VPN-Server wurde unterbrochen.</translation>
    </message>
    <message>
        <source>The network adapter of the VPN could not be opened. Try again, or reinstall the application if it keeps happening.</source>
        <translation>Der Netzwerkadapter des VPN konnte nicht geöffnet werden. Versuchen Sie es erneut oder installieren Sie die Anwendung neu, wenn das weiterhin passiert.</translation>
    </message>
    <message>
        <source>Another program is using the port the VPN connection needs. Close it and try again.</source>
        <translation>Ein anderes Programm belegt den Port, den die VPN-Verbindung braucht. Schließen Sie es und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The user name or password contains a character that cannot be used.</source>
        <translation>Benutzername oder Passwort enthält ein Zeichen, das nicht verwendet werden kann.</translation>
    </message>
    <message>
        <source>Something goes wrong...</source>
        <translation>Etwas ist schiefgelaufen...</translation>
    </message>
    <message>
        <source>The VPN connection ended unexpectedly. Try to connect again.</source>
        <translation>Die VPN-Verbindung wurde unerwartet beendet. Versuchen Sie, sich erneut zu verbinden.</translation>
    </message>
    <message>
        <source>The internet is blocked until the connection is back.</source>
        <translation>Das Internet bleibt gesperrt, bis die Verbindung wieder steht.</translation>
    </message>
    <message>
        <source>The settings of this server use an option that this version of OpenVPN no longer knows. Choose another server, or contact support if it keeps happening.</source>
        <translation>Die Einstellungen dieses Servers verwenden eine Option, die diese Version von OpenVPN nicht mehr kennt. Wählen Sie einen anderen Server oder wenden Sie sich an den Support, wenn das weiterhin passiert.</translation>
    </message>
    <message>
        <source>The internet could not be blocked outside the VPN, so no connection was made.</source>
        <translation>Das Internet konnte außerhalb des VPN nicht gesperrt werden, deshalb wurde keine Verbindung hergestellt.</translation>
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
        <source>%1 %2 is available. Update it through your package manager.</source>
        <translation>%1 %2 ist verfügbar. Aktualisieren Sie es über Ihre Paketverwaltung.</translation>
    </message>
    <message>
        <source>Open web page</source>
        <translation>Webseite öffnen</translation>
    </message>
    <message>
        <source>The installer could not be downloaded.</source>
        <translation>Das Installationsprogramm konnte nicht heruntergeladen werden.</translation>
    </message>
    <message>
        <source>The installer is larger than allowed and was not downloaded.</source>
        <translation>Das Installationsprogramm ist größer als erlaubt und wurde nicht heruntergeladen.</translation>
    </message>
    <message>
        <source>The downloaded installer is not genuine and was deleted.</source>
        <translation>Das heruntergeladene Installationsprogramm ist nicht echt und wurde gelöscht.</translation>
    </message>
    <message>
        <source>The installer could not be started.</source>
        <translation>Das Installationsprogramm konnte nicht gestartet werden.</translation>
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
