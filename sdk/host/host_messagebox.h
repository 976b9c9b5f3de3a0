// Host-side view of message boxes (GeOutString): scripted answers and the record of what was shown.
#pragma once

#include <string>
#include <vector>

#include "c4d_general.h"

namespace hostrt
{
// One message box as it was shown.
struct MessageBox
{
  std::string text;
  GEMB flags = GEMB::OK;
  GEMB_R answer = GEMB_R::UNDEFINED;  // UNDEFINED: a question that found no answer
};

// Answers for the coming questions, used in order. A question takes the next scripted answer; with none
// left it asks on the terminal when standard input is one. A question that gets no answer at all is
// answered GEMB_R::UNDEFINED (which is neither yes nor no) and counted as unanswered.
void QueueMessageBoxAnswers(const std::vector<GEMB_R>& answers);
// Scripted answers not used yet.
size_t PendingMessageBoxAnswers();
// Every message box since the last clear, and how many questions found no answer.
std::vector<MessageBox> MessageBoxes();
int UnansweredQuestions();
void ClearMessageBoxes();
// Whether each message box and its answer are also printed to standard output (on by default).
void SetMessageBoxEcho(bool echo);
}  // namespace hostrt
