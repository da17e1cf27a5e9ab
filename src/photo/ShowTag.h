#pragma once

// Who put a photo on display: a draw's number and a candidate's index in
// it. Draw 0 is nobody's.
struct ShowTag {
    int draw = 0;
    int index = -1;
    bool operator==(const ShowTag&) const = default;
};
