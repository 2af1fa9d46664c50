// The logged-in user's own profile as the profile screens change it: the session store's profile object,
// changed in place and handed back, then kept as the user's record in the user store. Main thread.
#pragma once

#include <functional>
#include <string>

class UserInfoModel;

namespace own_profile {

// Applies `change` to the session store's current profile (a new one when the session holds none), hands it
// back to the session store and saves it as the user's record.
void save(const std::function<void(UserInfoModel&)>& change);

// What the profile screens show of a gender value: "女" for 0 (the empty text included), "男" for any other.
std::string genderWord(const std::string& gender);

// The integer and decimal values a profile text stands for, read as the phone reads numbers from text: the
// leading number after blanks, 0 when there is none; an integer beyond the range is held at its end.
int integerValue(const std::string& text);
double doubleValue(const std::string& text);

}  // namespace own_profile
