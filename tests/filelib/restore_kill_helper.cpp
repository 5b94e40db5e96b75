// Restores Documents/Tomelet_Backup.zip of the home in $TOMELET_HOME and kills itself with SIGKILL at
// the swap step given as its argument (counted from 1). Exits 0 when the restore ran to its end. With
// a second argument "sync", sync is offered and configured from the preferences, as the program does.
#include <signal.h>

#include <cstdlib>
#include <string>

#include "filelib/file_manager_defaults.h"
#include "filelib/restore_journal.h"
#include "filelib/wpjfm_configuration.h"
#include "filelib/wpjfm_data_center.h"
#include "platform/dispatch/program_end.h"

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "sync")) return 2;
  if (argc == 3) {
    WPJFMConfiguration::sharedConfiguration().setSupportsCloudSync(true);
    WPJFMConfiguration::sharedConfiguration().setEnsembleIdentifier(WPJFileManagerDefaults().ensembleIdentifier().value_or(""));
  }
  const int killAt = std::atoi(argv[1]);
  int steps = 0;
  WPJFMSetRestoreStepHookForTesting([&] {
    if (++steps == killAt) ::raise(SIGKILL);
  });
  WPJFMConfiguration::sharedConfiguration().setManagedObjectModelName("Tomelet");
  auto center = WPJFMDataCenter::sharedCenter();
  const int status = center->restoreFromFilename("Tomelet_Backup.zip") ? 0 : 3;
  // As the program ends: sync work the restore started is waited for.
  dispatch::finishProgramEnd();
  return status;
}
