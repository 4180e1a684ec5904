// quillmere-helper: runs one task for the program in a short-lived process
// of its own, started afresh, for the libraries that may crash, hang or
// allocate without end on damaged input: DICOM frames through GDCM, HD Photo
// through jxrlib (system/childprocess.h tells how the program starts it).
#include <cstdlib>
#include <map>
#include <string>

#include "imageformats/dicom.h"
#include "imageformats/hdphoto.h"
#include "system/childprocess.h"

int main(int argc, char** argv) {
  using namespace quill;
  const std::map<std::string, platform::TChildTaskFunction> tasks = {
      {kDicomFrameTask, DicomFrameTask},
      {kHdPhotoReadTask, HdPhotoReadTask},
      {writers::kHdPhotoWriteTask, writers::HdPhotoWriteTask},
  };
  // Out at once, past every exit handler: the answer is in the pipe, and
  // what the libraries left behind goes with the process.
  std::_Exit(platform::RunChildTask(argc, argv, tasks));
}
