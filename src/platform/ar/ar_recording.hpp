#pragma once
// Dataset recording and playback as the AR runtime offers them: a recording goes into one MP4
// dataset file; playback puts a dataset in place of the live camera until it is set back to none.
#include <optional>
#include <string>

namespace kelvaron {

// What a recording is asked to write.
struct ArRecordingConfig {
  // The MP4 file the dataset goes to. The file there is replaced only when the new recording is
  // complete; until then the recording grows beside it.
  std::string Mp4DatasetFilePath;
};

enum class ArRecordingStatus {
  None,     // not recording
  Ok,       // recording
  IoError,  // the recording failed; stopping it keeps the previous file
};

enum class ArPlaybackStatus {
  None,      // no dataset set: the live camera
  Ok,        // playing
  IoError,   // the dataset could not be read on (not the end of the file)
  Finished,  // the dataset played to its end (or to the last whole part of a cut-off file)
};

const char* ToString(ArRecordingStatus status);
const char* ToString(ArPlaybackStatus status);

}  // namespace kelvaron
