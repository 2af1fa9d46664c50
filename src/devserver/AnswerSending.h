// Sending an answer as the client takes it, never waiting for the client: whoever sends (the thread that made
// the answer, then the server's loop) goes on from where the other stopped, so that no thread is ever held by a
// client that reads slowly or not at all. And the few bytes of a refusal, which need no room of their own.
#pragma once

#include <cstdint>
#include <string>

namespace devserver {

// What one try at sending an answer came to.
enum class Sending { Whole, Blocked, Failed };

// Sends what the client takes now of an answer: its head, its body, then `fileBytes` of `file` (by the system, from
// the file's own offset: the bytes never pass through here), from `sent` on, which it moves on by what goes. Never
// waits for the client. Hold SIGPIPE back (PipeSignalHeld) when there is a file.
Sending sendWhatGoes(int socket, const std::string& head, const std::string& body, int file, uint64_t fileBytes,
                     uint64_t& sent);

// The whole answer refusing a request with `status`, closing its connection.
std::string refusalText(int status);

}  // namespace devserver
