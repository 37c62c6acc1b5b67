#pragma once

class AppCore;

// Brings the running client to the front for another start of it by the
// same user: whatever it shows is raised; with everything hidden (in the
// tray) its window comes back exactly as a double click on the tray icon
// brings it.
void bringClientToFront(AppCore &app);
