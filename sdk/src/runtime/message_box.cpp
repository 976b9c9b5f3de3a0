// Message boxes: every text is printed; a question takes the next scripted answer, or asks on the
// terminal when standard input is one. A question that gets no answer is never taken as "no": it is
// answered GEMB_R::UNDEFINED and counted, so that the caller of the host can report it.
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>

#include "host_messagebox.h"
#include "host_terminal_text.h"
#include "regular_file.h"

namespace
{
std::mutex g_mutex;
std::deque<GEMB_R> g_answers;
std::vector<hostrt::MessageBox> g_shown;
int g_unanswered = 0;
bool g_echo = true;

bool IsQuestion(GEMB flags)
{
  const Int32 buttons = Int32(flags) & 0x0f;
  return buttons == Int32(GEMB::YESNO) || buttons == Int32(GEMB::YESNOCANCEL) || buttons == Int32(GEMB::OKCANCEL);
}

const char* AnswerName(GEMB_R r)
{
  switch (r)
  {
    case GEMB_R::V_OK: return "ok";
    case GEMB_R::V_CANCEL: return "cancel";
    case GEMB_R::V_YES: return "yes";
    case GEMB_R::V_NO: return "no";
    default: return "none";
  }
}

// Asks on the terminal that standard input reads from; UNDEFINED when the input ends. The question is
// written to the terminal itself (/dev/tty), so that it is seen while standard output goes into a file or a
// pipe; standard error stands in when the process has no terminal of its own.
GEMB_R AskTerminal(const std::string& text)
{
  const std::unique_ptr<std::FILE, hostrt::FileCloser> tty(std::fopen("/dev/tty", "we"));
  std::FILE* out = tty ? tty.get() : stderr;
  for (;;)
  {
    std::fprintf(out, "%s [y/n] ", hostrt::TerminalText(text).c_str());
    std::fflush(out);
    std::string line;
    if (!std::getline(std::cin, line))
      return GEMB_R::UNDEFINED;
    if (line == "y" || line == "yes")
      return GEMB_R::V_YES;
    if (line == "n" || line == "no")
      return GEMB_R::V_NO;
  }
}
}  // namespace

GEMB_R GeOutString(const String& text, GEMB flags)
{
  std::unique_lock<std::mutex> lock(g_mutex);
  hostrt::MessageBox box{text.GetStd(), flags, GEMB_R::V_OK};
  const bool question = IsQuestion(flags);
  if (g_echo)
    std::printf("%s: %s\n", question ? "question" : "notice", hostrt::TerminalText(box.text).c_str());
  if (question)
  {
    if (!g_answers.empty())
    {
      box.answer = g_answers.front();
      g_answers.pop_front();
    }
    else if (::isatty(STDIN_FILENO))
    {
      lock.unlock();
      box.answer = AskTerminal(box.text);
      lock.lock();
    }
    else
      box.answer = GEMB_R::UNDEFINED;
    if (box.answer == GEMB_R::UNDEFINED)
      ++g_unanswered;
    if (g_echo)
      std::printf("answer: %s\n", AnswerName(box.answer));
  }
  std::fflush(stdout);
  g_shown.push_back(box);
  return box.answer;
}

namespace hostrt
{
void QueueMessageBoxAnswers(const std::vector<GEMB_R>& answers)
{
  std::lock_guard<std::mutex> lock(g_mutex);
  g_answers.insert(g_answers.end(), answers.begin(), answers.end());
}

size_t PendingMessageBoxAnswers()
{
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_answers.size();
}

std::vector<MessageBox> MessageBoxes()
{
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_shown;
}

int UnansweredQuestions()
{
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_unanswered;
}

void ClearMessageBoxes()
{
  std::lock_guard<std::mutex> lock(g_mutex);
  g_shown.clear();
  g_answers.clear();
  g_unanswered = 0;
}

void SetMessageBoxEcho(bool echo)
{
  std::lock_guard<std::mutex> lock(g_mutex);
  g_echo = echo;
}
}  // namespace hostrt
