#pragma once

class CPrivateFolder;

// The private folder of this run for the copies of remote files that are opened, edited or dragged
// to other programs. Removed when the program ends.
CPrivateFolder& PrivateTempFolder();
