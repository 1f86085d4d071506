// What todecimal makes of a line of a quote listing: the rule, and the fast
// way of the usual line, which is held to it.
#pragma once

#include "toolkit.h"

namespace todecimal {

inline constexpr int name_width = 20;
inline constexpr int value_column = 32;
inline constexpr int value_width = 4;
/// Room for a made text: a progress text or a listing line fits in it.
inline constexpr int text_room = 64 + 32;

/// The rule's answer for a line.
struct conversion {
    int name_length;  // the line's first characters shown as its name
    bool listed;      // the line gives a line of the listing
    int64_t value;    // the price in hundredths, when listed
};

/// The rule: the name is the text before the line's first comma, at most 20
/// characters.  A quoted line ("IBM","12/21/26","12 3/8",...) gives its
/// third field's price, a plain comma-separated line (IBM,2026-12-21,150.25)
/// its third field's, when that holds a digit; a line of any other kind
/// gives no listing line.
conversion convert_line(text_view line);

/// The progress text of a line (its name and 9 blanks) and CR LF, put at
/// out (text_room bytes); gives its length.
int put_progress_text(text_view line, int name_length, byte* out);
/// The listing line (the name, blanks up to column 31, the value from
/// column 32 with blanks in front up to 4 columns) and CR LF, put at out
/// (text_room bytes); gives its length.
int put_listing_line(text_view line, int name_length, int64_t value, byte* out);

/// The fast way: for the usual quoted line ("IBM","12/21/26","130 3/4",...
/// of at most 64 characters, its first three fields each between double
/// quotes, whole dollars of one to six digits and a fraction of a
/// denominator that is a power of two up to 64, or none), the
/// progress text and the listing line that the rule gives, put at progress
/// and listing (text_room bytes each) with their lengths; false, and
/// nothing counted, for a line of any other kind.  The line can be read 128
/// characters from its start.
bool convert_usual_line(text_view line, byte* progress, int& progress_length, byte* listing,
                        int& listing_length);

}  // namespace todecimal
