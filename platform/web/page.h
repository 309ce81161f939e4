#pragma once

// What the program asks of the page, implemented in JavaScript (platform/web/library_tessary.js).
// The page's own parts (the loading bar, the mirror for screen readers, the history entry for the
// back key) are reached through hooks that web/tessary.js installs on the Module object; without
// a page these calls do nothing.

extern "C" {

// The session the page's input goes to (see the tessary_web_* exports in web_session.cpp), and
// whether the page should turn the browser's back into the device back key.
void tessary_web_attach(void* session, int hasBackKey);
// A frame is on the canvas; at the first, the page may drop its loading screen.
void tessary_web_frame_drawn(void);
// What the screen shows, for the page's mirror (JSON, see page_mirror.h).
void tessary_web_publish(const char* json);
// Writes the documents directory back to IndexedDB when a file in it changed since the last time.
void tessary_web_persist(void);
// The game has ended (its own exit), or could not start (with the reason).
void tessary_web_exited(void);
void tessary_web_fatal(const char* message);

// The image scale whose package the page fetched ("", "@2x" or "@4x"), or null without a page;
// free() it.
char* tessary_web_image_scale(void);

// Whether the file at `path` of the file system is one the page is still fetching (it comes
// after the first frame); 0 once it is there, or when it is not coming at all. For "": whether
// any file is still coming.
int tessary_web_pending(const char* path);

// Opens an address in a new browser tab; 0 when the browser refused (a pop-up blocker).
int tessary_web_open_url(const char* url);

// Whether the browser can parse `url` as an address.
int tessary_web_valid_url(const char* url);
// The address an answer finally came from (after redirects), or null; free() it.
char* tessary_web_fetch_final_url(unsigned int fetchId);
// Stops a transfer under way; its callbacks do not run afterwards.
void tessary_web_fetch_abort(unsigned int fetchId);
}
