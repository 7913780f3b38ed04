function post_install (desc)
  % The modules are installed beside their help files, so the package has
  % no architecture-dependent folder; `pkg test` in Octave 7 stops when that
  % folder is missing, so make it, empty (`pkg uninstall` removes it).
  if (! isfolder (desc.archprefix))
    mkdir (desc.archprefix);
  end
end
