// How the development server keeps the passwords people set: argon2id over a random salt, at parameters current
// guidance gives for password storage (OWASP's password storage advice: 7 MiB of memory, five passes, one lane,
// which it rates as strong as its 19 MiB with two passes), which costs a few tens of milliseconds. Of the options
// it gives, the one with the least memory: a launch's login pays for every page of it the first time it is
// touched, which doubled the time of the larger ones there. Each kept hash names its scheme and parameters, so they can
// change without breaking kept files; what a file may ask for is bounded, so a hand-edited one cannot make a login
// allocate or run without end. Hashes of the earlier scheme (PBKDF2-HMAC-SHA256) still open their accounts and are
// replaced at their next successful login.
//
// A derivation runs on a thread of its own, never on the connection thread that waits for it: a stopping server
// stops waiting at once (the login or registration fails) and `quit` never waits for a derivation, which ends
// by itself and whose result is dropped.
#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "devserver/DevServer.h"
#include "devserver/DevServerState.h"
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

// The earlier scheme, read only.
constexpr const char* kPbkdf2Scheme = "pbkdf2-sha256";

// Derivations under way at once: each holds its memory (at most kMaxHashMemoryKiB), so a burst of logins against a
// file asking for the most holds a few of those, not one per connection.
constexpr std::ptrdiff_t kDerivationsAtOnce = 4;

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
    if (argon2id_hash_raw(static_cast<uint32_t>(recipe.passes), static_cast<uint32_t>(recipe.memoryKiB),
                          static_cast<uint32_t>(recipe.lanes), password.data(), password.size(), recipe.salt.data(),
                          recipe.salt.size(), hash.data(), hash.size()) != ARGON2_OK) {
      return std::nullopt;
    }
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
std::counting_semaphore<kDerivationsAtOnce>& derivationSlots() {
  static auto* slots = new std::counting_semaphore<kDerivationsAtOnce>(kDerivationsAtOnce);
  return *slots;
}

// One derivation, shared by the thread that works it out and the request that waits for it.
struct Derivation {
  std::string password;
  Recipe recipe;
  std::optional<std::vector<unsigned char>> hash;
  bool done = false;
  ~Derivation() { OPENSSL_cleanse(password.data(), password.size()); }
};

// Works the hash out on a thread of its own and waits for it, or until the server stops: none then, or when the
// derivation failed.
std::optional<std::vector<unsigned char>> deriveAside(ServerState& state, const std::string& password, Recipe recipe) {
  const std::shared_ptr<DerivationSignal> signal = state.derivations;
  auto derivation = std::make_shared<Derivation>();
  derivation->password = password;
  derivation->recipe = std::move(recipe);
  {
    std::lock_guard lock(signal->mutex);
    if (signal->stopping) return std::nullopt;
  }
  std::thread([signal, derivation] {
    std::function<void()> gate;
    {
      std::lock_guard lock(derivationGate().mutex);
      gate = derivationGate().gate;
    }
    if (gate) gate();
    derivationSlots().acquire();
    auto hash = derive(derivation->password, derivation->recipe);
    derivationSlots().release();
    std::lock_guard lock(signal->mutex);
    derivation->hash = std::move(hash);
    derivation->done = true;
    signal->changed.notify_all();
  }).detach();
  std::unique_lock lock(signal->mutex);
  signal->changed.wait(lock, [&] { return derivation->done || signal->stopping; });
  if (!derivation->done) return std::nullopt;
  return std::move(derivation->hash);
}

// Whether `password` is the one kept: a text for the demo world's shipped accounts (whose password is in the
// program anyway), a hash for every password a person set.
bool passwordMatches(ServerState& state, const Json& kept, const std::string& password) {
  if (kept.is_string()) {
    const std::string& text = kept.get_ref<const std::string&>();
    return text.size() == password.size() && sameBytes(text.data(), password.data(), text.size());
  }
  auto hash = readKeptHash(kept);
  if (!hash) return false;
  auto derived = deriveAside(state, password, hash->recipe);
  return derived && sameBytes(derived->data(), hash->hash.data(), kHashBytes);
}

// Whether a kept hash is the current scheme at the current parameters.
bool isCurrent(const Json& kept) {
  auto hash = readKeptHash(kept);
  return hash && hash->recipe.argon2 && hash->recipe.memoryKiB == kMemoryKiB && hash->recipe.passes == kPasses &&
         hash->recipe.lanes == kLanes;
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
  auto hash = deriveAside(state, password, recipe);
  if (!hash) return std::nullopt;
  return keptHashJson(KeptHash{std::move(recipe), std::move(*hash)});
}

bool checkPassword(ServerState& state, const std::string& phone, const std::string& password) {
  Json kept;
  {
    std::lock_guard lock(state.mutex);
    const Json* account = accountWithPhone(state.world, phone);
    if (!account) return false;
    kept = account->value("password", Json());
  }
  if (!passwordMatches(state, kept, password)) return false;
  // A hash of the earlier scheme, or of other parameters, gives way to the current one now that the password is
  // known; unless the password changed meanwhile.
  if (kept.is_object() && !isCurrent(kept)) {
    if (auto fresh = hashPassword(state, password)) {
      std::lock_guard lock(state.mutex);
      Json* account = accountWithPhone(state.world, phone);
      if (account && account->value("password", Json()) == kept) {
        (*account)["password"] = std::move(*fresh);
        saveAccounts(state);
      }
    }
  }
  return true;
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
