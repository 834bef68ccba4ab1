// The functions of the page's module built to be suspended: every one from which a wait can be
// reached, through direct calls, the exception glue and calls through a pointer, and no other.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { waitingFunctions } = require('../../src/platform/page/waiting_functions.js');

// A module in wasm-dis's text form: $run waits through a chain of direct calls; $dispatch calls
// through a pointer of $handler's type, $lookup of another type; $guarded and $guardedWait call
// through the exception glue with a known function, $byPointer with an unknown one; operator new
// calls through a pointer (to the new handler) that reaches no function of the program.
const MODULE = String.raw`(module
 (type $i32_=>_none (func (param i32)))
 (type $none_=>_i32 (func (result i32)))
 (import "a" "a" (func $quorrand_page_wait_key (result i32)))
 (import "a" "b" (func $quorrand_page_sleep (param f64)))
 (import "a" "c" (func $invoke_vi (param i32 i32)))
 (table $0 4 4 funcref)
 (elem (i32.const 1) $handler $quiet $getter)
 (func $run (result i32)
  (call $menu)
 )
 (func $menu (result i32)
  (drop
   (call $draw)
  )
  (call $quorrand_page_wait_key)
 )
 (func $draw (result i32)
  (i32.const 0)
 )
 (func $handler (param $0 i32)
  (call $quorrand_page_sleep
   (f64.const 1)
  )
 )
 (func $quiet (param $0 i32)
  (nop)
 )
 (func $getter (result i32)
  (i32.const 1)
 )
 (func $dispatch (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (i32.const 0)
   (local.get $0)
  )
 )
 (func $lookup (param $0 i32) (result i32)
  (call_indirect (type $none_=>_i32)
   (local.get $0)
  )
 )
 (func $guarded (param $0 i32)
  (call $invoke_vi
   (i32.const 2)
   (local.get $0)
  )
 )
 (func $guardedWait (param $0 i32)
  (call $invoke_vi
   (i32.const 1)
   (local.get $0)
  )
 )
 (func $byPointer (param $0 i32)
  (call $invoke_vi
   (local.get $0)
   (i32.const 0)
  )
 )
 (func $operator\20new\28unsigned\20long\29 (param $0 i32) (result i32)
  (call_indirect (type $i32_=>_none)
   (i32.const 0)
   (local.get $0)
  )
  (i32.const 0)
 )
 (func $make (result i32)
  (call $operator\20new\28unsigned\20long\29
   (i32.const 8)
  )
 )
)
`;

test('the functions that can reach a wait, by every kind of call, and only those', () => {
  assert.deepEqual(waitingFunctions(MODULE),
                   ['byPointer', 'dispatch', 'guardedWait', 'handler', 'menu', 'run']);
});

test('a module that sets a new handler is refused, its calls through operator new unknown', () => {
  const setting = MODULE.replace(' (func $make',
                                 ' (func $std::set_new_handler\\28void\\20\\28*\\29\\28\\29\\29 (param $0 i32) (result i32)\n  (i32.const 0)\n )\n (func $make');
  assert.throws(() => waitingFunctions(setting), /sets a handler/);
});
