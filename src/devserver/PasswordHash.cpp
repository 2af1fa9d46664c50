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
// worked out, and after kFreeFailures wrong passwords in a row its logins are refused without a derivation for a
// while that doubles with each further failure, up to kMostSlowing; its next right password ends that. A flood of
// guesses at one number then costs one derivation now and then, and leaves the queue to everyone else.
#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devserver/DerivationQueue.h"
#include "devserver/DevServer.h"
#include "devserver/DevServerState.h"
#include "devserver/ServerClock.h"
#include "platform/json/Json.h"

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

std::string toHex(const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < size; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 0xF];
  }
  return hex;
}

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
  written["salt"] = toHex(recipe.salt.data(), recipe.salt.size());
  written["hash"] = toHex(kept.hash.data(), kept.hash.size());
  return written;
}

bool sameBytes(const void* a, const void* b, size_t size) { return CRYPTO_memcmp(a, b, size) == 0; }

// The test control of DevServer::setDerivationGate. Made once and never destroyed: a derivation may still be running
// when the program ends.
struct Gate {
  std::mutex mutex;
  std::function<void()> gate;
};
Gate& derivationGate() {
  static Gate* gate = new Gate;
  return *gate;
}

// One derivation, shared by the queue's thread that works it out and the request that waits for it.
struct Derivation final : DerivationQueue::Work {
  std::shared_ptr<DerivationSignal> signal;
  std::string password;
  Recipe recipe;
  std::optional<std::vector<unsigned char>> hash;
  bool done = false;  // guarded by the signal's mutex
  ~Derivation() override { OPENSSL_cleanse(password.data(), password.size()); }

  void run() override {
    std::function<void()> gate;
    {
      std::lock_guard lock(derivationGate().mutex);
      gate = derivationGate().gate;
    }
    if (gate) gate();
    auto derived = derive(password, recipe);
    std::lock_guard lock(signal->mutex);
    hash = std::move(derived);
    done = true;
    signal->changed.notify_all();
  }
};

// A derivation's hash, or why there is none: the queue had no room for it (busy), the server stopped meanwhile, or
// the derivation failed.
struct Derived {
  std::optional<std::vector<unsigned char>> hash;
  bool busy = false;
};

// Works the hash out on a thread of the derivation queue and waits for it, or until the server stops.
Derived deriveAside(ServerState& state, const std::string& password, Recipe recipe) {
  const std::shared_ptr<DerivationSignal> signal = state.derivations;
  auto derivation = std::make_shared<Derivation>();
  derivation->signal = signal;
  derivation->password = password;
  derivation->recipe = std::move(recipe);
  {
    std::lock_guard lock(signal->mutex);
    if (signal->stopping) return {};
  }
  auto& queue = DerivationQueue::shared();
  if (!queue.take(derivation)) return {std::nullopt, true};
  std::unique_lock lock(signal->mutex);
  signal->changed.wait(lock, [&] { return derivation->done || signal->stopping; });
  if (!derivation->done) {
    lock.unlock();
    queue.withdraw(derivation);
    return {};
  }
  return {std::move(derivation->hash)};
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

// The number's login may go on to its derivation: false when it is slowed or one of its logins is under way;
// else that login is now under way. Call with the state's lock held. Only numbers of accounts come here, so the
// server remembers no more numbers than it has accounts.
bool beginLogin(ServerState& state, const std::string& phone) {
  FailedLogins& record = state.failedLogins[phone];
  if (record.underWay || serverNow() < record.slowedUntil) return false;
  record.underWay = true;
  return true;
}

// The end of a login begun: a right password forgets the number's failures, a wrong one counts. Call with the
// state's lock held.
void endLogin(ServerState& state, const std::string& phone, std::optional<bool> opened) {
  const auto found = state.failedLogins.find(phone);
  if (found == state.failedLogins.end()) return;
  FailedLogins& record = found->second;
  record.underWay = false;
  if (opened == false) {
    // Sixteen doublings of the first while are far past the longest: more failures change nothing.
    record.failures = std::min(record.failures + 1, kFreeFailures + 16);
    record.slowedUntil = serverNow() + slowingAfter(record.failures);
  }
  if (opened == true || record.failures == 0) state.failedLogins.erase(found);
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

std::optional<Json> hashPassword(ServerState& state, const std::string& password) {
  unsigned char salt[kSaltBytes];
  if (RAND_bytes(salt, sizeof salt) != 1) return std::nullopt;
  Recipe recipe{true, kMemoryKiB, kPasses, kLanes, std::vector<unsigned char>(salt, salt + sizeof salt)};
  auto derived = deriveAside(state, password, recipe);
  if (!derived.hash) return std::nullopt;
  return keptHashJson(KeptHash{std::move(recipe), std::move(*derived.hash)});
}

PasswordCheck checkLogin(ServerState& state, const std::string& phone, const std::string& password) {
  Json kept;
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
    if (!beginLogin(state, phone)) return PasswordCheck::Slowed;
  }
  const auto hash = readKeptHash(kept);
  const Derived derived = hash ? deriveAside(state, password, hash->recipe) : Derived{};
  std::optional<bool> opened;
  if (derived.hash) opened = sameBytes(derived.hash->data(), hash->hash.data(), kHashBytes);
  if (!hash) opened = false;
  {
    std::lock_guard lock(state.mutex);
    endLogin(state, phone, opened);
  }
  if (derived.busy) return PasswordCheck::Busy;
  if (opened != true) return PasswordCheck::Refused;
  // A hash of the earlier scheme, or of other parameters, gives way to the current one now that the password is
  // known; unless the password changed meanwhile. With no room in the queue now, at a later login.
  if (!isCurrent(kept)) {
    if (auto fresh = hashPassword(state, password)) {
      std::lock_guard lock(state.mutex);
      Json* account = accountWithPhone(state.world, phone);
      if (account && account->value("password", Json()) == kept) {
        (*account)["password"] = std::move(*fresh);
        saveAccounts(state);
      }
    }
  }
  return PasswordCheck::Opens;
}

bool checkPassword(ServerState& state, const std::string& phone, const std::string& password) {
  return checkLogin(state, phone, password) == PasswordCheck::Opens;
}

void stopDerivations(ServerState& state) {
  {
    std::lock_guard lock(state.derivations->mutex);
    state.derivations->stopping = true;
  }
  state.derivations->changed.notify_all();
}

void DevServer::setDerivationGate(std::function<void()> gate) {
  std::lock_guard lock(derivationGate().mutex);
  derivationGate().gate = std::move(gate);
}

}  // namespace devserver
