#include "app/seams.h"

namespace quorrand {

constinit AppSeams Seams;

}  // namespace quorrand
