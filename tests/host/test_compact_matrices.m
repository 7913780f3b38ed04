function test_compact_matrices()
  % Octave holds ranges, diagonal and permutation matrices and find's index
  % lists in compact forms of their own (its scalars are always plain). In
  % every argument position the modules read them as the full matrix they
  % stand for: the result, or the refusal, equals the call on full(x), bit
  % for bit. Each case prints its name before its calls, so that a call that
  % brings Octave down names itself in the log; the test then fails by the
  % process's exit.
  A = test_image(5, 6);
  P = [0.5 0.25; 7 1; 1 6.5];
  perm8 = eye(8)([2 1 3:8], :);
  cases = {
    % name                          call of x                                        x
    'tiltwarp image range',         @(x) tiltwarp(x, 0.5),                           1:9
    'tiltwarp image step range',    @(x) tiltwarp(x, 0.75),                          0:0.5:4
    'tiltwarp image diagonal',      @(x) tiltwarp(x, 2),                             eye(8)
    'tiltwarp image single diag',   @(x) tiltwarp(x, 0.75),                          single(eye(8))
    'tiltwarp image wide diagonal', @(x) tiltwarp(x, 0.5),                           eye(3, 2) * 4
    'tiltwarp image permutation',   @(x) tiltwarp(x, 2),                             perm8
    'tiltwarp image index list',    @(x) tiltwarp(x, 0.5),                           find(A > 40)
    'tiltwarp tilt range',          @(x) tiltwarp(A, x),                             1:2
    'tiltwarp tilt diagonal',       @(x) tiltwarp(A, x),                             eye(2)
    'spinwarp image diagonal',      @(x) spinwarp(x, 30),                            eye(8)
    'spinwarp image single diag',   @(x) spinwarp(x, 30),                            single(eye(8))
    'spinwarp image permutation',   @(x) spinwarp(x, 45, 'crop'),                    perm8
    'spinwarp image range',         @(x) spinwarp(x, 90),                            0:0.5:4
    'spinwarp image empty diag',    @(x) spinwarp(x, 30),                            eye(0, 3)
    'spinwarp angle range',         @(x) spinwarp(A, x),                             30:31
    'spinwarp Background range',    @(x) spinwarp(A, 30, 'Background', x),           1:2
    'spinwarp Background diagonal', @(x) spinwarp(A, 30, 'Background', x),           single(eye(2))
    'spinwarp option name diagonal', @(x) spinwarp(A, 30, x),                        eye(2)
    'projwarp image step range',    @(x) projwarp(x, [0 0; 9 0; 0 1], [1 9]),        0:0.5:4
    'projwarp image diagonal',      @(x) projwarp(x, P, [7 5], 'Method', 'linear'),  eye(8)
    'projwarp image single diag',   @(x) projwarp(x, P, [7 5], 'Method', 'keys'),    single(eye(8))
    'projwarp image permutation',   @(x) projwarp(x, P, [7 5], 'Order', 5),          perm8
    'projwarp image empty diag',    @(x) projwarp(x, P, [2 3]),                      eye(0, 3)
    'projwarp points diagonal',     @(x) projwarp(A, x, [4 4]),                      eye(3, 2) * 4
    'projwarp points range',        @(x) projwarp(A, x, [4 4]),                      0:5
    'projwarp size range',          @(x) projwarp(A, [0 0; 4 0; 0 4], x),            3:4
    'projwarp size diagonal',       @(x) projwarp(A, [0 0; 4 0; 0 4], x),            eye(2)
    'projwarp Order range',         @(x) projwarp(A, P, [3 3], 'Order', x),          5:6
    'projwarp KeysA diagonal',      @(x) projwarp(A, P, [3 3], 'Method', 'keys', 'KeysA', x), eye(2)
    'projwarp Background range',    @(x) projwarp(A, P, [3 3], 'Background', x),     1:2
    'projwarp Frame permutation',   @(x) projwarp(A, P, [3 3], 'Frame', x),          eye(2)([2 1], :)
    'projwarp option name range',   @(x) projwarp(A, P, [3 3], x, 1),                1:2
  };
  for k = 1:rows(cases)
    [name, call, x] = cases{k, :};
    printf('%s\n', name);
    fflush(stdout);
    assert(!strcmp(typeinfo(x), typeinfo(full(x))), '%s: x is a plain %s', name, typeinfo(x));
    [expected, expected_failure] = outcome(call, full(x));
    [actual, actual_failure] = outcome(call, x);
    if isempty(expected_failure)
      assert(isempty(actual_failure), '%s: refused (%s), the full matrix is not', name, ...
             actual_failure);
      expect_equal(actual, expected, name);
    else
      assert(strcmp(actual_failure, expected_failure), '%s: "%s", expected "%s"', name, ...
             actual_failure, expected_failure);
    end
  end
end

function [result, failure] = outcome(call, x)
  % The call's result, or its error as "identifier: message".
  result = [];
  failure = '';
  try
    result = call(x);
  catch err
    failure = [err.identifier ': ' err.message];
  end
end
