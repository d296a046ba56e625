#pragma once
// Brings the mirror folders in line with the songs on the phone: a sparse
// file of each song's true size (holding its head when the tag had to be
// read from it), the tags recorded, and mirror files of songs no longer on
// the phone removed.
#include "phone_session.h"
#include "song_tags.h"

namespace orin::ferrylink {

// From the phone's media index when it has one, else from its folder
// listings and the songs' first bytes. False when the phone could not be
// read or a mirror file not written.
bool mirrorPhoneSongs(PhoneSession& session, SongTags& tags);

}  // namespace orin::ferrylink
