<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>AppCore</name>
    <message>
        <source>Show</source>
        <translation>Mostrar</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Iniciar</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Network error</source>
        <translation>Error de red</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>Error de conexión</translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation>Conectado a %1</translation>
    </message>
    <message>
        <source>Restoring the VPN connection...</source>
        <translation>Restableciendo la conexión VPN...</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Desconectado</translation>
    </message>
    <message>
        <source>is still running...</source>
        <translation>sigue en ejecución...</translation>
    </message>
    <message>
        <source>Internet blocked</source>
        <translation>Internet bloqueado</translation>
    </message>
    <message>
        <source>The internet is still blocked outside the VPN, because the client ended without disconnecting. Unblock it now?</source>
        <translation>Internet sigue bloqueado fuera de la VPN porque la aplicación se cerró sin desconectarse. ¿Desbloquearlo ahora?</translation>
    </message>
    <message>
        <source>Unblock</source>
        <translation>Desbloquear</translation>
    </message>
    <message>
        <source>Keep blocked</source>
        <translation>Mantener bloqueado</translation>
    </message>
    <message>
        <source>The internet is blocked until you connect again.</source>
        <translation>Internet está bloqueado hasta que vuelvas a conectarte.</translation>
    </message>
    <message>
        <source>You are connected to %1. Disconnect and log out?</source>
        <translation>Estás conectado a %1. ¿Desconectar y cerrar sesión?</translation>
    </message>
    <message>
        <source>You are connected to %1. Disconnect and quit?</source>
        <translation>Estás conectado a %1. ¿Desconectar y salir?</translation>
    </message>
    <message>
        <source>Disconnect and log out</source>
        <translation>Desconectar y cerrar sesión</translation>
    </message>
    <message>
        <source>Disconnect and quit</source>
        <translation>Desconectar y salir</translation>
    </message>
    <message>
        <source>Don&apos;t ask again</source>
        <translation>No volver a preguntar</translation>
    </message>
    <message>
        <source>Connecting to %1...</source>
        <translation>Conectando a %1...</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation>Sin conexión</translation>
    </message>
    <message>
        <source>The internet is blocked until the connection is back.</source>
        <translation>Internet está bloqueado hasta que vuelva la conexión.</translation>
    </message>
</context>
<context>
    <name>DriverReason</name>
    <message>
        <source>No network adapter for the VPN is installed on this computer. Install the TAP-Windows, Wintun or ovpn-dco adapter driver (OpenVPN&apos;s installer from openvpn.net brings them), then connect again.</source>
        <translation>No hay ningún adaptador de red para la VPN instalado en este equipo. Instala el controlador de adaptador TAP-Windows, Wintun u ovpn-dco (el instalador de OpenVPN de openvpn.net los incluye) y vuelve a conectarte.</translation>
    </message>
    <message>
        <source>The VPN network adapter is in use by another program or switched off. Close the other VPN program or switch the adapter on in the network settings, then connect again.</source>
        <translation>El adaptador de red de la VPN está en uso por otro programa o desactivado. Cierra el otro programa de VPN o activa el adaptador en la configuración de red y vuelve a conectarte.</translation>
    </message>
    <message>
        <source>The Wintun adapter driver only works with OpenVPN&apos;s own system service. Install the TAP-Windows or ovpn-dco adapter driver instead, then connect again.</source>
        <translation>El controlador de adaptador Wintun solo funciona con el servicio de sistema propio de OpenVPN. Instala en su lugar el controlador TAP-Windows u ovpn-dco y vuelve a conectarte.</translation>
    </message>
    <message>
        <source>The TAP-Windows adapter driver on this computer is too old. Install a newer one (OpenVPN&apos;s installer from openvpn.net brings it), restart Windows and connect again.</source>
        <translation>El controlador de adaptador TAP-Windows de este equipo es demasiado antiguo. Instala uno más reciente (el instalador de OpenVPN de openvpn.net lo incluye), reinicia Windows y vuelve a conectarte.</translation>
    </message>
    <message>
        <source>The VPN network adapter could not be opened: its driver refused. Reinstall the adapter driver or restart Windows, then connect again.</source>
        <translation>No se pudo abrir el adaptador de red de la VPN: su controlador lo rechazó. Reinstala el controlador del adaptador o reinicia Windows y vuelve a conectarte.</translation>
    </message>
    <message>
        <source>The ovpn-dco adapter driver refused the connection. Reinstall the driver or restart Windows, then connect again.</source>
        <translation>El controlador de adaptador ovpn-dco rechazó la conexión. Reinstala el controlador o reinicia Windows y vuelve a conectarte.</translation>
    </message>
    <message>
        <source>The OpenVPN program %1 is missing or damaged. Reinstall velmora.</source>
        <translation>El programa de OpenVPN %1 falta o está dañado. Reinstala velmora.</translation>
    </message>
    <message>
        <source>The OpenVPN program %1 or a library beside it is missing or damaged. Reinstall velmora.</source>
        <translation>El programa de OpenVPN %1 o una biblioteca junto a él falta o está dañado. Reinstala velmora.</translation>
    </message>
</context>
<context>
    <name>LoginDialogWindow</name>
    <message>
        <source>App title</source>
        <translation>Título de la aplicación</translation>
    </message>
    <message>
        <source>SECURE INTERNET ACCESS SINCE 2019</source>
        <translation>ACCESO SEGURO A INTERNET DESDE 2019</translation>
    </message>
    <message>
        <source>Singing in...</source>
        <translation>Iniciando sesión...</translation>
    </message>
    <message>
        <source>Create account</source>
        <translation>Crear cuenta</translation>
    </message>
    <message>
        <source>Or sign in</source>
        <translation>O inicia sesión</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Nombre de usuario</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message>
        <source>Return</source>
        <translation>Volver</translation>
    </message>
    <message>
        <source>Remeber me</source>
        <translation>Recordarme</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align=&quot;center&quot;&gt;&lt;a href=&quot;#forgot_your_password&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#0000ff;&quot;&gt;Forgot Your&lt;br/&gt; Password?&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align=&quot;center&quot;&gt;&lt;a href=&quot;#forgot_your_password&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#0000ff;&quot;&gt;¿Olvidaste tu&lt;br/&gt; contraseña?&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Try also our mobile apps</source>
        <translation>Prueba nuestras apps móviles</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Iniciar sesión</translation>
    </message>
    <message>
        <source>Get the app on the App Store</source>
        <translation>Descarga la app en el App Store</translation>
    </message>
    <message>
        <source>Get the app on Google Play</source>
        <translation>Descarga la app en Google Play</translation>
    </message>
</context>
<context>
    <name>MainDialogWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>Ventana principal</translation>
    </message>
    <message>
        <source>Example: Something wrong with your account, so do something and relogin</source>
        <translation>Ejemplo: hay un problema con tu cuenta; revísala y vuelve a iniciar sesión</translation>
    </message>
    <message>
        <source>Login again</source>
        <translation>Volver a iniciar sesión</translation>
    </message>
    <message>
        <source>Loading metadata. Please wait...</source>
        <translation>Cargando metadatos. Espera, por favor...</translation>
    </message>
    <message>
        <source>Current server</source>
        <translation>Servidor actual</translation>
    </message>
    <message>
        <source>Please chose 
 server first</source>
        <translation>Elige primero 
 un servidor</translation>
    </message>
    <message>
        <source>Click this button to connect</source>
        <translation>Pulsa este botón para conectarte</translation>
    </message>
    <message>
        <source>Click this button to disconnect</source>
        <translation>Pulsa este botón para desconectarte</translation>
    </message>
    <message>
        <source>All servers</source>
        <translation>Todos los servidores</translation>
    </message>
    <message>
        <source>Search by name, country or host</source>
        <translation>Buscar por nombre, país o host</translation>
    </message>
    <message>
        <source>No active connection</source>
        <translation>Sin conexión activa</translation>
    </message>
    <message>
        <source>Hostname/Country</source>
        <translation>Host/País</translation>
    </message>
    <message>
        <source>SessionTime</source>
        <translation>Duración de la sesión</translation>
    </message>
    <message>
        <source>Received</source>
        <translation>Recibido</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Enviado</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>Run on startup</source>
        <translation>Iniciar con el sistema</translation>
    </message>
    <message>
        <source>Show tray icon</source>
        <translation>Icono en la bandeja</translation>
    </message>
    <message>
        <source>Set DNS server adresses</source>
        <translation>Configurar servidores DNS</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>App name</source>
        <translation>Nombre de la aplicación</translation>
    </message>
    <message>
        <source>SECURE INTERNET ACCESS SINCE 2019</source>
        <translation>ACCESO SEGURO A INTERNET DESDE 2019</translation>
    </message>
    <message>
        <source>app Ver</source>
        <translation>Versión</translation>
    </message>
    <message>
        <source>Corp title</source>
        <translation>Nombre de la empresa</translation>
    </message>
    <message>
        <source>domain</source>
        <translation>dominio</translation>
    </message>
    <message>
        <source>Servers</source>
        <translation>Servidores</translation>
    </message>
    <message>
        <source>My profile</source>
        <translation>Mi perfil</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>Log out</source>
        <translation>Cerrar sesión</translation>
    </message>
    <message>
        <source>Application version: %1</source>
        <translation>Versión de la aplicación: %1</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align=&quot;left&quot;&gt;&lt;a href=&quot;#domain_link&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#0000ff;&quot;&gt;%1&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align=&quot;left&quot;&gt;&lt;a href=&quot;#domain_link&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#0000ff;&quot;&gt;%1&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Conectar</translation>
    </message>
    <message>
        <source>Connects to the current server</source>
        <translation>Conecta con el servidor actual</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Desconectar</translation>
    </message>
    <message>
        <source>Ends the VPN connection</source>
        <translation>Termina la conexión VPN</translation>
    </message>
    <message>
        <source>%1: on</source>
        <translation>%1: activado</translation>
    </message>
    <message>
        <source>%1: off</source>
        <translation>%1: desactivado</translation>
    </message>
    <message>
        <source>Press to turn it off</source>
        <translation>Pulsa para desactivarlo</translation>
    </message>
    <message>
        <source>Press to turn it on</source>
        <translation>Pulsa para activarlo</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menú</translation>
    </message>
    <message>
        <source>Traffic chart</source>
        <translation>Gráfico de tráfico</translation>
    </message>
    <message>
        <source>Sent and received megabits per second</source>
        <translation>Megabits por segundo enviados y recibidos</translation>
    </message>
    <message>
        <source>%1, favourite</source>
        <translation>%1, favorito</translation>
    </message>
    <message>
        <source>%1, %2, %3, round-trip time %4</source>
        <translation>%1, %2, %3, tiempo de respuesta %4</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>sin respuesta</translation>
    </message>
    <message>
        <source>%1: favourite</source>
        <translation>%1: favorito</translation>
    </message>
    <message>
        <source>%1: not a favourite</source>
        <translation>%1: no es favorito</translation>
    </message>
    <message>
        <source>Press Space to add or remove the favourite</source>
        <translation>Pulsa Espacio para añadirlo a favoritos o quitarlo</translation>
    </message>
    <message>
        <source>Connection Details</source>
        <translation>Detalles de la conexión</translation>
    </message>
    <message>
        <source>Mbps</source>
        <translation>Mbps</translation>
    </message>
    <message>
        <source>Received: %1 MB</source>
        <translation>Recibido: %1 MB</translation>
    </message>
    <message>
        <source>Sent: %1 MB</source>
        <translation>Enviado: %1 MB</translation>
    </message>
    <message>
        <source>Search servers</source>
        <translation>Buscar servidores</translation>
    </message>
    <message>
        <source>Shows only the servers whose name, country or host contains the text</source>
        <translation>Muestra solo los servidores cuyo nombre, país o host contiene el texto</translation>
    </message>
    <message>
        <source>Country</source>
        <translation>País</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Servidor</translation>
    </message>
    <message>
        <source>Ping</source>
        <translation>Ping</translation>
    </message>
    <message>
        <source>Favourites</source>
        <translation>Favoritos</translation>
    </message>
    <message>
        <source>Remove from favourites</source>
        <translation>Quitar de favoritos</translation>
    </message>
    <message>
        <source>Add to favourites</source>
        <translation>Añadir a favoritos</translation>
    </message>
    <message>
        <source>Please chose
server first</source>
        <translation>Elige primero
un servidor</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>Error de conexión</translation>
    </message>
    <message>
        <source>Restoring the connection...</source>
        <translation>Restableciendo la conexión...</translation>
    </message>
    <message>
        <source>Session time: %1:%2:%3</source>
        <translation>Duración de la sesión: %1:%2:%3</translation>
    </message>
    <message>
        <source>Block the internet when the VPN is down</source>
        <translation>Bloquear internet si la VPN se cae</translation>
    </message>
    <message>
        <source>The internet is blocked until you connect again.</source>
        <translation>Internet está bloqueado hasta que vuelvas a conectarte.</translation>
    </message>
    <message>
        <source>Unblock the internet</source>
        <translation>Desbloquear internet</translation>
    </message>
    <message>
        <source>Cancel connecting</source>
        <translation>Cancelar la conexión</translation>
    </message>
    <message>
        <source>Press to stop connecting</source>
        <translation>Pulsa para dejar de conectar</translation>
    </message>
    <message>
        <source>Click to cancel</source>
        <translation>Haz clic para cancelar</translation>
    </message>
    <message>
        <source>Round-trip time to the server: green is quick (below 100 ms), orange is slower (below 250 ms), red is slow. &quot;999ms&quot; means the server did not answer.</source>
        <translation>Tiempo de respuesta del servidor: verde es rápido (menos de 100 ms), naranja más lento (menos de 250 ms) y rojo lento. «999ms» significa que el servidor no respondió.</translation>
    </message>
    <message>
        <source>Connecting to %1...</source>
        <translation>Conectando a %1...</translation>
    </message>
    <message>
        <source>Connect again</source>
        <translation>Volver a conectar</translation>
    </message>
    <message>
        <source>Disconnect (restoring the connection)</source>
        <translation>Desconectar (restableciendo la conexión)</translation>
    </message>
    <message>
        <source>The VPN server did not accept your account. Sign in again, or contact support if it keeps happening.</source>
        <translation>El servidor VPN no aceptó tu cuenta. Vuelve a iniciar sesión o contacta con el soporte si sigue ocurriendo.</translation>
    </message>
    <message>
        <source>The settings of this server could not be loaded. Try again or choose another server.</source>
        <translation>No se pudo cargar la configuración de este servidor. Inténtalo de nuevo o elige otro servidor.</translation>
    </message>
    <message>
        <source>The VPN server could not be reached. Check your internet connection, or choose another server.</source>
        <translation>No se pudo contactar con el servidor VPN. Comprueba tu conexión a internet o elige otro servidor.</translation>
    </message>
    <message>
        <source>The connection to the VPN server was lost.</source>
        <translation>Se perdió la conexión con el servidor VPN.</translation>
    </message>
    <message>
        <source>The network adapter of the VPN could not be opened. Try again, or reinstall the application if it keeps happening.</source>
        <translation>No se pudo abrir el adaptador de red de la VPN. Inténtalo de nuevo o reinstala la aplicación si sigue ocurriendo.</translation>
    </message>
    <message>
        <source>Another program is using the port the VPN connection needs. Close it and try again.</source>
        <translation>Otro programa está usando el puerto que necesita la conexión VPN. Ciérralo e inténtalo de nuevo.</translation>
    </message>
    <message>
        <source>The user name or password contains a character that cannot be used.</source>
        <translation>El nombre de usuario o la contraseña contiene un carácter que no se puede usar.</translation>
    </message>
    <message>
        <source>Something goes wrong...</source>
        <translation>Algo ha salido mal...</translation>
    </message>
    <message>
        <source>The VPN connection ended unexpectedly. Try to connect again.</source>
        <translation>La conexión VPN terminó de forma inesperada. Intenta conectarte de nuevo.</translation>
    </message>
    <message>
        <source>The internet is blocked until the connection is back.</source>
        <translation>Internet está bloqueado hasta que vuelva la conexión.</translation>
    </message>
    <message>
        <source>The settings of this server use an option that this version of OpenVPN no longer knows. Choose another server, or contact support if it keeps happening.</source>
        <translation>La configuración de este servidor usa una opción que esta versión de OpenVPN ya no reconoce. Elige otro servidor o contacta con el soporte si sigue ocurriendo.</translation>
    </message>
    <message>
        <source>The internet could not be blocked outside the VPN, so no connection was made.</source>
        <translation>No se pudo bloquear internet fuera de la VPN, así que no se estableció la conexión.</translation>
    </message>
</context>
<context>
    <name>NetworkManager</name>
    <message>
        <source>Network error. Try again later.</source>
        <translation>Error de red. Inténtalo de nuevo más tarde.</translation>
    </message>
    <message>
        <source>Invalid email or password.</source>
        <translation>Correo electrónico o contraseña incorrectos.</translation>
    </message>
    <message>
        <source>Service unaviable. Try again later.</source>
        <translation>Servicio no disponible. Inténtalo de nuevo más tarde.</translation>
    </message>
</context>
<context>
    <name>NewUpdateDialogWindow</name>
    <message>
        <source>Dialog</source>
        <translation>Diálogo</translation>
    </message>
    <message>
        <source>Update v1 aviable. Click OK to download and start update.</source>
        <translation>Actualización v1 disponible. Pulsa Aceptar para descargarla e instalarla.</translation>
    </message>
    <message>
        <source>Downloading appname  v1 installer...</source>
        <translation>Descargando el instalador de appname v1...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Version %1 aviable!</source>
        <translation>¡Versión %1 disponible!</translation>
    </message>
    <message>
        <source>%1 %2 is now aviable. Press OK to download it.</source>
        <translation>%1 %2 ya está disponible. Pulsa Aceptar para descargarlo.</translation>
    </message>
    <message>
        <source>Downloading %1 %2 installer...</source>
        <translation>Descargando el instalador de %1 %2...</translation>
    </message>
    <message>
        <source>Download error</source>
        <translation>Error de descarga</translation>
    </message>
    <message>
        <source>%1 %2 is available. Update it through your package manager.</source>
        <translation>%1 %2 está disponible. Actualízalo con tu gestor de paquetes.</translation>
    </message>
    <message>
        <source>Open web page</source>
        <translation>Abrir la página web</translation>
    </message>
    <message>
        <source>The installer could not be downloaded.</source>
        <translation>No se pudo descargar el instalador.</translation>
    </message>
    <message>
        <source>The installer is larger than allowed and was not downloaded.</source>
        <translation>El instalador supera el tamaño permitido y no se descargó.</translation>
    </message>
    <message>
        <source>The downloaded installer is not genuine and was deleted.</source>
        <translation>El instalador descargado no es auténtico y se ha eliminado.</translation>
    </message>
    <message>
        <source>The installer could not be started.</source>
        <translation>No se pudo iniciar el instalador.</translation>
    </message>
</context>
<context>
    <name>ProccessAnimationWidget</name>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
    <message>
        <source>Ivalid gif!</source>
        <translation>¡GIF no válido!</translation>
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
        <translation>Iniciando la aplicación...</translation>
    </message>
</context>
</TS>
