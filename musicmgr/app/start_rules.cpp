/*
 * Decides from the command line alone whether the music manager starts at all.
 */
#include "start_rules.h"

namespace orin::musicmgr {

bool isStartArgument(const QStringList& arguments) {
  if (arguments.size() != 1) return false;
  QStringView argument(arguments.front());
  if (argument.startsWith(u'-') || argument.startsWith(u'/')) argument = argument.mid(1);
  return argument.startsWith(u"mu");
}

}  // namespace orin::musicmgr
