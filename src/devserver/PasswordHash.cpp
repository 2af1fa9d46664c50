// How the development server keeps the passwords people set: argon2id over a random salt, at parameters current
// guidance gives for password storage (OWASP's password storage advice: 7 MiB of memory, five passes, one lane,
// which it rates as strong as its 19 MiB with two passes), which costs a few tens of milliseconds. Of the options
// it gives, the one with the least memory: a launch's login pays for every page of it the first time it is
// touched, which doubled the time of the larger ones there. Each kept hash names its scheme and parameters, so they can
// change without breaking kept files; what a file may ask for is bounded, so a hand-edited one cannot make a login
// allocate or run without end. Hashes of the earlier scheme (PBKDF2-HMAC-SHA256) still open their accounts and are
// replaced at their next successful login.
//
// A derivation runs on a thread of the derivation queue (DerivationQueue.h), never on the connection thread that
// waits for it: a stopping server stops waiting at once (the login or registration fails) and `quit` never waits
// for a derivation, which ends by itself and whose result is dropped. A derivation the queue has no room for is
// refused at once.
//
// Logins are slowed as a login service slows them: a number whose password is a hash has one login at a time
// worked out (a second one at the same moment waits for it, a third is refused), and after kFreeFailures wrong
// passwords in a row its logins are refused without a derivation for a while that doubles with each further
// failure, up to kMostSlowing; its next right password ends that. A flood of guesses at one number then costs one
// derivation now and then, and leaves the queue to everyone else; and a login for a number that failed within
// kMostSlowing stands behind every other in the queue, so that guesses spread over many numbers leave it to the
// numbers that do not fail. The phone's own logins (the app's, known by the phone's mark) are counted apart from
// every other client's and worked out in the phone's lane of the queue: what other clients send, wrong passwords for
// the person's number included, neither slows the phone's logins nor holds up their derivations.
#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "devserver/DerivationQueue.h"
#include "devserver/DevServer.h"
#include "devserver/DevServerState.h"
#include "devserver/ServerClock.h"
#include "devserver/TestGate.h"
#include "platform/json/Json.h"
#include "platform/text/Hex.h"

namespace devserver {

using platform::Json;

namespace {

constexpr const char* kArgon2Scheme = "argon2id";
// OWASP's m = 7 MiB, t = 5, p = 1.
constexpr int64_t kMemoryKiB = 7 * 1024;
constexpr int64_t kPasses = 5;
constexpr int64_t kLanes = 1;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
static_assert(kMemoryKiB * 1024 == kKeptDerivationBytes, "the memory kept between derivations is a current one's");

// The earlier scheme, read only.
constexpr const char* kPbkdf2Scheme = "pbkdf2-sha256";

// Wrong passwords in a row a number may have before its logins are slowed, and how long the first slowing and the
// longest last.
constexpr int kFreeFailures = 5;
constexpr auto kFirstSlowing = std::chrono::seconds(1);
constexpr auto kMostSlowing = std::chrono::minutes(5);

std::optional<std::vector<unsigned char>> fromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::vector<unsigned char> bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<unsigned char>(high * 16 + low));
  }
  return bytes;
}

// A whole number of a kept hash within [low, high]; none otherwise.
std::optional<int64_t> boundedNumber(const Json& kept, const char* key, int64_t low, int64_t high) {
  const auto found = kept.find(key);
  if (found == kept.end() || !found->is_number_integer()) return std::nullopt;
  const auto value = found->get<int64_t>();
  if (value < low || value > high) return std::nullopt;
  return value;
}

// What a password is worked out with: the scheme's parameters and the salt.
struct Recipe {
  bool argon2 = true;
  int64_t memoryKiB = 0;  // argon2id
  int64_t passes = 0;     // argon2id: passes; PBKDF2: rounds
  int64_t lanes = 0;      // argon2id
  std::vector<unsigned char> salt;
};

std::optional<std::vector<unsigned char>> derive(const std::string& password, const Recipe& recipe) {
  std::vector<unsigned char> hash(kHashBytes);
  if (recipe.argon2) {
    // As argon2id_hash_raw, in the memory the queue's thread keeps between derivations.
    argon2_context context{};
    context.out = hash.data();
    context.outlen = static_cast<uint32_t>(hash.size());
    context.pwd = reinterpret_cast<uint8_t*>(const_cast<char*>(password.data()));
    context.pwdlen = static_cast<uint32_t>(password.size());
    context.salt = const_cast<uint8_t*>(recipe.salt.data());
    context.saltlen = static_cast<uint32_t>(recipe.salt.size());
    context.t_cost = static_cast<uint32_t>(recipe.passes);
    context.m_cost = static_cast<uint32_t>(recipe.memoryKiB);
    context.lanes = static_cast<uint32_t>(recipe.lanes);
    context.threads = static_cast<uint32_t>(recipe.lanes);
    context.version = ARGON2_VERSION_13;
    context.allocate_cbk = DerivationQueue::allocate;
    context.free_cbk = DerivationQueue::release;
    context.flags = ARGON2_DEFAULT_FLAGS;
    if (argon2_ctx(&context, Argon2_id) != ARGON2_OK) return std::nullopt;
    return hash;
  }
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), recipe.salt.data(),
                        static_cast<int>(recipe.salt.size()), static_cast<int>(recipe.passes), EVP_sha256(),
                        static_cast<int>(hash.size()), hash.data()) != 1) {
    return std::nullopt;
  }
  return hash;
}

// A kept hash as the server writes it (either scheme, within the bounds); none for anything else.
struct KeptHash {
  Recipe recipe;
  std::vector<unsigned char> hash;
};
std::optional<KeptHash> readKeptHash(const Json& kept) {
  if (!kept.is_object()) return std::nullopt;
  KeptHash read;
  const std::string scheme = fieldText(kept, "scheme");
  if (scheme == kArgon2Scheme) {
    const auto lanes = boundedNumber(kept, "p", 1, kMaxHashLanes);
    // The algorithm itself asks for at least eight blocks of a kilobyte per lane.
    const auto memory = lanes ? boundedNumber(kept, "m", 8 * *lanes, kMaxHashMemoryKiB) : std::nullopt;
    const auto passes = boundedNumber(kept, "t", 1, kMaxHashPasses);
    if (!lanes || !memory || !passes) return std::nullopt;
    read.recipe = {true, *memory, *passes, *lanes, {}};
  } else if (scheme == kPbkdf2Scheme) {
    const auto rounds = boundedNumber(kept, "rounds", 1, kMaxPbkdf2Rounds);
    if (!rounds) return std::nullopt;
    read.recipe = {false, 0, *rounds, 0, {}};
  } else {
    return std::nullopt;
  }
  auto salt = fromHex(fieldText(kept, "salt"));
  auto hash = fromHex(fieldText(kept, "hash"));
  if (!salt || salt->size() < kSaltBytes || salt->size() > 4 * kSaltBytes || !hash || hash->size() != kHashBytes) {
    return std::nullopt;
  }
  read.recipe.salt = std::move(*salt);
  read.hash = std::move(*hash);
  return read;
}

Json keptHashJson(const KeptHash& kept) {
  const Recipe& recipe = kept.recipe;
  Json written =
      recipe.argon2
          ? Json{{"scheme", kArgon2Scheme}, {"m", recipe.memoryKiB}, {"t", recipe.passes}, {"p", recipe.lanes}}
          : Json{{"scheme", kPbkdf2Scheme}, {"rounds", recipe.passes}};
  written["salt"] = platform::hex::lower(recipe.salt.data(), recipe.salt.size());
  written["hash"] = platform::hex::lower(kept.hash.data(), kept.hash.size());
  return written;
}

bool sameBytes(const void* a, const void* b, size_t size) { return CRYPTO_memcmp(a, b, size) == 0; }

// The test control of DevServer::setDerivationGate.
TestGate<>& derivationGate() {
  static auto* gate = new TestGate<>;
  return *gate;
}

// One derivation, shared by the queue's thread that works it out and the request that waits for it.
struct Derivation final : DerivationQueue::Work {
  // Why a derivation ended without a hash: none asked, or it gave its place in the queue to a first one, or (a
  // number's login waiting for the one before it) that one's wrong password slowed the number.
  enum class Ending { Derived, Refused, Slowed };

  std::shared_ptr<DerivationSignal> signal;
  std::string password;
  Recipe recipe;
  std::optional<std::vector<unsigned char>> hash;
  // Guarded by the signal's mutex.
  bool done = false;
  Ending ending = Ending::Derived;
  ~Derivation() override { OPENSSL_cleanse(password.data(), password.size()); }

  void end(Ending why) {
    std::lock_guard lock(signal->mutex);
    done = true;
    ending = why;
    signal->changed.notify_all();
  }
  void refused() override { end(Ending::Refused); }

  void run() override {
    derivationGate().pass();
    derived = derive(password, recipe);
  }
  void finish() override {
    std::lock_guard lock(signal->mutex);
    hash = std::move(derived);
    done = true;
    signal->changed.notify_all();
  }

 private:
  std::optional<std::vector<unsigned char>> derived;  // the queue's thread's alone until finish()
};

// A derivation's hash, or why there is none: the queue had no room for it (busy), the number was slowed meanwhile,
// the server stopped meanwhile, or the derivation failed.
struct Derived {
  std::optional<std::vector<unsigned char>> hash;
  bool busy = false;
  bool slowed = false;
};

std::shared_ptr<Derivation> newDerivation(ServerState& state, const std::string& password, Recipe recipe) {
  auto derivation = std::make_shared<Derivation>();
  derivation->signal = state.derivations;
  derivation->password = password;
  derivation->recipe = std::move(recipe);
  return derivation;
}

bool derivationsStopping(DerivationSignal& signal) {
  std::lock_guard lock(signal.mutex);
  return signal.stopping;
}

// Waits for a derivation the queue took, until it ends or the server stops.
Derived awaitDerivation(const std::shared_ptr<Derivation>& derivation) {
  const auto& signal = derivation->signal;
  std::unique_lock lock(signal->mutex);
  signal->changed.wait(lock, [&] { return derivation->done || signal->stopping; });
  if (!derivation->done) {
    lock.unlock();
    DerivationQueue::shared().withdraw(derivation);
    return {};
  }
  return {std::move(derivation->hash), derivation->ending == Derivation::Ending::Refused,
          derivation->ending == Derivation::Ending::Slowed};
}

// Works the hash out on a thread of the derivation queue and waits for it, or until the server stops.
Derived deriveAside(ServerState& state, const std::string& password, Recipe recipe, Client client) {
  auto derivation = newDerivation(state, password, std::move(recipe));
  if (derivationsStopping(*derivation->signal)) return {};
  const auto standing = client == Client::Phone ? DerivationQueue::Standing::Phone : DerivationQueue::Standing::First;
  if (!DerivationQueue::shared().take(derivation, standing)) return {std::nullopt, true};
  return awaitDerivation(derivation);
}

// The failed logins of that client's: the phone's, or every other client's.
std::map<std::string, FailedLogins, std::less<>>& loginsOf(ServerState& state, Client client) {
  return client == Client::Phone ? state.phoneLogins : state.otherLogins;
}

// Whether a kept hash is the current scheme at the current parameters.
bool isCurrent(const Json& kept) {
  auto hash = readKeptHash(kept);
  return hash && hash->recipe.argon2 && hash->recipe.memoryKiB == kMemoryKiB && hash->recipe.passes == kPasses &&
         hash->recipe.lanes == kLanes;
}

// How long a number's logins are refused after its `failures`th wrong password in a row: from the kFreeFailures-th
// on, kFirstSlowing, doubled with each further one, at most kMostSlowing.
ServerTime::duration slowingAfter(int failures) {
  if (failures < kFreeFailures) return {};
  const int doublings = failures - kFreeFailures;
  return std::min<ServerTime::duration>(kFirstSlowing * (1 << doublings), kMostSlowing);
}

// Whether the number had a wrong password within the longest slowing: its logins then stand behind the others'.
bool failedLately(const FailedLogins& record, ServerTime now) {
  return record.failures > 0 && now - record.lastFailure < kMostSlowing;
}

// The number's login, when it may go on to its derivation, taken by the queue: at once, or (another of its logins
// under way) held until that one ends. None when the number is slowed or a login of it already waits so (Slowed),
// or when the queue has no room (Busy). Call with the state's lock held. Only numbers of accounts come here, so the
// server remembers no more numbers than it has accounts.
std::variant<std::shared_ptr<Derivation>, PasswordCheck> beginLogin(ServerState& state, const std::string& phone,
                                                                    std::shared_ptr<Derivation> derivation,
                                                                    Client client) {
  auto& logins = loginsOf(state, client);
  FailedLogins& record = logins[phone];
  const ServerTime now = serverNow();
  const auto forget = [&] {
    if (record.failures == 0 && !record.current && !record.next) logins.erase(phone);
  };
  if (now < record.slowedUntil || record.next) {
    forget();
    return PasswordCheck::Slowed;
  }
  const bool behind = record.current != nullptr;
  const auto standing = client == Client::Phone     ? DerivationQueue::Standing::Phone
                        : failedLately(record, now) ? DerivationQueue::Standing::Later
                                                    : DerivationQueue::Standing::First;
  if (!DerivationQueue::shared().take(derivation, standing, behind)) {
    forget();
    return PasswordCheck::Busy;
  }
  (behind ? record.next : record.current) = derivation;
  return derivation;
}

// The end of a login begun: a right password forgets the number's failures, a wrong one counts; the number's next
// login, waiting for this one, goes on, or is refused should this one have slowed the number. Call with the
// state's lock held.
void endLogin(ServerState& state, const std::string& phone, const std::shared_ptr<Derivation>& derivation,
              std::optional<bool> opened, Client client) {
  auto& logins = loginsOf(state, client);
  const auto found = logins.find(phone);
  if (found == logins.end()) return;
  FailedLogins& record = found->second;
  if (record.next == derivation) {
    // It ended before its turn came (the server stopped, or it gave its place up).
    record.next.reset();
  } else if (record.current == derivation) {
    record.current.reset();
    const ServerTime now = serverNow();
    if (opened == false) {
      // Sixteen doublings of the first while are far past the longest: more failures change nothing.
      record.failures = std::min(record.failures + 1, kFreeFailures + 16);
      record.slowedUntil = now + slowingAfter(record.failures);
      record.lastFailure = now;
    }
    if (opened == true) record.failures = 0;
    if (auto next = std::move(record.next)) {
      auto waiting = std::static_pointer_cast<Derivation>(next);
      if (now < record.slowedUntil) {
        DerivationQueue::shared().withdraw(waiting);
        waiting->end(Derivation::Ending::Slowed);
      } else {
        record.current = waiting;
        DerivationQueue::shared().letGo(waiting);
      }
    }
  }
  if (record.failures == 0 && !record.current && !record.next) logins.erase(found);
}

}  // namespace

Json* accountWithPhone(Json& world, const std::string& phone) {
  for (auto& account : world["accounts"]) {
    if (fieldText(account, "phone") == phone) return &account;
  }
  return nullptr;
}

std::optional<Json> keptPasswordHash(const Json& kept) {
  auto hash = readKeptHash(kept);
  if (!hash) return std::nullopt;
  return keptHashJson(*hash);
}

std::optional<Json> hashPassword(ServerState& state, const std::string& password, Client client) {
  unsigned char salt[kSaltBytes];
  if (RAND_bytes(salt, sizeof salt) != 1) return std::nullopt;
  Recipe recipe{true, kMemoryKiB, kPasses, kLanes, std::vector<unsigned char>(salt, salt + sizeof salt)};
  auto derived = deriveAside(state, password, recipe, client);
  if (!derived.hash) return std::nullopt;
  return keptHashJson(KeptHash{std::move(recipe), std::move(*derived.hash)});
}

PasswordCheck checkLogin(ServerState& state, const std::string& phone, const std::string& password, Client client) {
  Json kept;
  std::optional<KeptHash> hash;
  std::shared_ptr<Derivation> derivation;
  {
    std::lock_guard lock(state.mutex);
    const Json* account = accountWithPhone(state.world, phone);
    if (!account) return PasswordCheck::Refused;
    kept = account->value("password", Json());
    // The demo world's shipped accounts keep their password as text (it is in the program anyway): compared at
    // once, with nothing to slow.
    if (kept.is_string()) {
      const std::string& text = kept.get_ref<const std::string&>();
      const bool same = text.size() == password.size() && sameBytes(text.data(), password.data(), text.size());
      return same ? PasswordCheck::Opens : PasswordCheck::Refused;
    }
    // What the server keeps is always a hash it reads (the kept file's reader takes no other).
    hash = readKeptHash(kept);
    if (!hash) return PasswordCheck::Refused;
    auto begun = beginLogin(state, phone, newDerivation(state, password, hash->recipe), client);
    if (const auto* refused = std::get_if<PasswordCheck>(&begun)) return *refused;
    derivation = std::get<std::shared_ptr<Derivation>>(std::move(begun));
  }
  const Derived derived = awaitDerivation(derivation);
  std::optional<bool> opened;
  if (derived.hash) opened = sameBytes(derived.hash->data(), hash->hash.data(), kHashBytes);
  {
    std::lock_guard lock(state.mutex);
    endLogin(state, phone, derivation, opened, client);
  }
  if (derived.slowed) return PasswordCheck::Slowed;
  if (derived.busy) return PasswordCheck::Busy;
  if (opened != true) return PasswordCheck::Refused;
  // A hash of the earlier scheme, or of other parameters, gives way to the current one now that the password is
  // known; unless the password changed meanwhile. With no room in the queue now, at a later login.
  if (!isCurrent(kept)) {
    if (auto fresh = hashPassword(state, password, client)) {
      std::lock_guard lock(state.mutex);
      Json* account = accountWithPhone(state.world, phone);
      if (account && account->value("password", Json()) == kept) {
        auto restore = restoreAccount(state, phone);
        (*account)["password"] = std::move(*fresh);
        // The login asked for no new hash: it does not fail when the disk does not take it, which leaves the
        // kept one.
        const KeptFileWriter::Unconfirmed unconfirmed;
        if (!saveAccounts(state, restore)) restore();
      }
    }
  }
  return PasswordCheck::Opens;
}

bool checkPassword(ServerState& state, const std::string& phone, const std::string& password, Client client) {
  return checkLogin(state, phone, password, client) == PasswordCheck::Opens;
}

void stopDerivations(ServerState& state) {
  {
    std::lock_guard lock(state.derivations->mutex);
    state.derivations->stopping = true;
  }
  state.derivations->changed.notify_all();
}

void DevServer::setDerivationGate(std::function<void()> gate) { derivationGate().set(std::move(gate)); }

}  // namespace devserver
