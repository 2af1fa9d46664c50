// The logged-in user's own profile as the profile screens change it: the session store's profile object,
// changed in place and handed back, then kept as the user's record in the user store. Main thread.
#pragma once

#include <functional>
#include <string>

class UserInfoModel;

namespace own_profile {

// Applies `change` to the session store's current profile (a new one when the session holds none), hands it
// back to the session store and saves it as the user's record; false when the user store could not keep it (a
// full disk, the file-size limit): the change holds for this run only.
bool save(const std::function<void(UserInfoModel&)>& change);
// Said after a change the server took and the phone could not keep, in place of "修改成功".
inline constexpr const char* kChangeNotKeptText = "修改成功，但手机存储空间不足，资料未能保存在手机上";

// What the profile screens show of a gender value: "女" for 0 (the empty text included), "男" for any other.
std::string genderWord(const std::string& gender);

// The integer and decimal values a profile text stands for, read as the phone reads numbers from text: the
// leading number after blanks, 0 when there is none; an integer beyond the range is held at its end.
int integerValue(const std::string& text);
double doubleValue(const std::string& text);

}  // namespace own_profile
