/*
 * Keeps the process's locale and time zone identifiers behind one mutex, seeded from ICU's
 * defaults when the object is built. The static accessors read the running Process's singleton, or
 * go straight to ICU's defaults when no Process exists. Each setter validates the identifier
 * through ICU before taking the lock, so a rejected identifier leaves the stored value untouched.
 */
#include "platform/intl/DeviceLocale.h"

#include <memory>

#include "platform/intl/IcuSupport.h"
#include "platform/runtime/Process.h"

namespace platform::intl {
namespace {

std::string icuDefaultLocale() { return icu::Locale::getDefault().getName(); }

std::string icuDefaultTimeZone() {
  // The caller owns the zone ICU creates, and the unique_ptr frees it.
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  icu::UnicodeString id;
  zone->getID(id);
  return icu_support::utf8(id);
}

}  // namespace

DeviceLocale::DeviceLocale() : locale_(icuDefaultLocale()), timeZone_(icuDefaultTimeZone()) {}

DeviceLocale& DeviceLocale::current() { return Process::current().singleton<DeviceLocale>(); }

std::string DeviceLocale::currentLocaleIdentifier() {
  if (Process* process = Process::currentOrNull()) return process->singleton<DeviceLocale>().localeIdentifier();
  return icuDefaultLocale();
}

std::string DeviceLocale::currentTimeZoneIdentifier() {
  if (Process* process = Process::currentOrNull()) return process->singleton<DeviceLocale>().timeZoneIdentifier();
  return icuDefaultTimeZone();
}

std::string DeviceLocale::localeIdentifier() const {
  std::lock_guard lock(mutex_);
  return locale_;
}

std::string DeviceLocale::timeZoneIdentifier() const {
  std::lock_guard lock(mutex_);
  return timeZone_;
}

bool DeviceLocale::setLocale(std::string_view identifier) {
  const icu::Locale locale = icu_support::makeLocale(identifier);
  if (locale.isBogus()) return false;
  std::lock_guard lock(mutex_);
  locale_ = locale.getName();
  return true;
}

bool DeviceLocale::setTimeZone(std::string_view identifier) {
  std::unique_ptr<icu::TimeZone> zone = icu_support::makeTimeZone(identifier);
  icu::UnicodeString id;
  zone->getID(id);
  // makeTimeZone gives ICU's unknown zone for an identifier it cannot resolve, so that ID marks
  // the rejection.
  if (id == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) return false;
  std::lock_guard lock(mutex_);
  timeZone_ = icu_support::utf8(id);
  return true;
}

}  // namespace platform::intl
