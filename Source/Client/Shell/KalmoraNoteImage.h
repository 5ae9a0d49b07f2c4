// The picture of a note by its type, shared by the key information strip
// and the screens that list a client's notes without the main window.
#pragma once

// The image of a note type: 10 gives 0, 11 gives 7, others themselves.
int KalmoraNoteImageIndex(int ANoteType);
